// The overstrike rule; see overstrike.h.
#include "text/overstrike.h"

namespace zelmor {

bool OverstrikeRule::two_underscores() const {
  return last_.code == '_' && before_ == '_';
}

OverstrikeRule::AfterHeld OverstrikeRule::after_held(const ShownChar& next, Strike& strike) {
  const bool glyph = next.role == CharRole::kGlyph;
  if (held_ == 1 && next.role == CharRole::kBackspace && (last_.width == 2 || two_underscores())) {
    held_ = 2;
    return AfterHeld::kHoldMore;
  }
  strike = Strike{1, next.code, next.width, kBold};
  bool strikes = false;
  if (held_ == 1 && glyph) {
    strikes = next.code == last_.code || last_.code == '_';
    if (next.code != last_.code) strike.style = kUnderline;
  } else if (held_ == 2 && glyph && next.width == 2) {
    if (last_.width == 2 && next.code == last_.code) {
      strikes = true;
    } else if (two_underscores()) {
      strikes = true;
      strike = Strike{2, next.code, 2, kUnderline};
    }
  }
  if (!strikes) {
    // The first byte 8 held is a blank: the run is broken there, and a
    // second one held has nothing left to strike over.
    --held_;
    run_broken();
    return AfterHeld::kRelease;
  }
  held_ = 0;
  // The cells keep their places when the letter takes the cells struck, so
  // the glyph before them still stands straight before it.
  if (strike.cells != 1 || strike.width != last_.width) before_ = 0;
  last_ = Glyph{next.code, strike.width};
  return AfterHeld::kStrike;
}

}  // namespace zelmor
