// The width table: sorted, non-overlapping ranges searched by bisection.
// Zero-width ranges that lie inside a wide range (the ideographic tone
// marks, the kana voicing marks) are looked up first.
#include "platform/console/cell_width.h"

#include <algorithm>
#include <array>

namespace zelmor {
namespace {

// Both ends are inclusive, so a single character has first equal to last.
struct Range {
  char32_t first;
  char32_t last;
};

// Keep entries ascending and disjoint, as in kWide: in_table tests only one candidate range, so a
// misplaced entry can go unfound.
constexpr std::array kZeroWidth{
    Range{0x0300, 0x036F},   Range{0x0483, 0x0489},   Range{0x0591, 0x05BD},
    Range{0x05BF, 0x05BF},   Range{0x05C1, 0x05C2},   Range{0x05C4, 0x05C5},
    Range{0x05C7, 0x05C7},   Range{0x0610, 0x061A},   Range{0x064B, 0x065F},
    Range{0x0670, 0x0670},   Range{0x06D6, 0x06DC},   Range{0x06DF, 0x06E4},
    Range{0x06E7, 0x06E8},   Range{0x06EA, 0x06ED},   Range{0x0711, 0x0711},
    Range{0x0730, 0x074A},   Range{0x0900, 0x0902},   Range{0x093A, 0x093A},
    Range{0x093C, 0x093C},   Range{0x0941, 0x0948},   Range{0x094D, 0x094D},
    Range{0x0951, 0x0957},   Range{0x0962, 0x0963},   Range{0x0E31, 0x0E31},
    Range{0x0E34, 0x0E3A},   Range{0x0E47, 0x0E4E},   Range{0x1AB0, 0x1AFF},
    Range{0x1DC0, 0x1DFF},   Range{0x200B, 0x200F},   Range{0x202A, 0x202E},
    Range{0x2060, 0x2064},   Range{0x20D0, 0x20FF},   Range{0x302A, 0x302D},
    Range{0x3099, 0x309A},   Range{0xFE00, 0xFE0F},   Range{0xFE20, 0xFE2F},
    Range{0xFEFF, 0xFEFF},   Range{0xE0001, 0xE0001}, Range{0xE0020, 0xE007F},
    Range{0xE0100, 0xE01EF},
};

constexpr std::array kWide{
    Range{0x1100, 0x115F},   Range{0x231A, 0x231B},   Range{0x2329, 0x232A},
    Range{0x2E80, 0x303E},   Range{0x3041, 0x33FF},   Range{0x3400, 0x4DBF},
    Range{0x4E00, 0x9FFF},   Range{0xA000, 0xA4CF},   Range{0xA960, 0xA97F},
    Range{0xAC00, 0xD7A3},   Range{0xF900, 0xFAFF},   Range{0xFE10, 0xFE19},
    Range{0xFE30, 0xFE6F},   Range{0xFF00, 0xFF60},   Range{0xFFE0, 0xFFE6},
    Range{0x1F300, 0x1F64F}, Range{0x1F900, 0x1F9FF}, Range{0x20000, 0x2FFFD},
    Range{0x30000, 0x3FFFD},
};

template <size_t N>
bool in_table(const std::array<Range, N>& table, char32_t ch) {
  // Finds the first range starting after ch, which leaves the one before it as the only possible
  // match. For 0x303F in kWide that is 0x2E80 to 0x303E, so the answer is false.
  const auto it = std::upper_bound(table.begin(), table.end(), ch,
                                   [](char32_t c, const Range& r) { return c < r.first; });
  // When ch lies below the whole table, such as 0x0400 in kWide, there is no previous range to
  // step back to.
  return it != table.begin() && ch <= std::prev(it)->last;
}

}  // namespace

uint8_t cell_width(char32_t ch) {
  // Neither table starts below 0x0300, so this only saves the searches; an entry added below it
  // would be ignored. Control characters and 0 also count as 1.
  if (ch < 0x0300) return 1;
  // 0x3099 is in both tables and must give 0; testing kWide first would give 2.
  if (in_table(kZeroWidth, ch)) return 0;
  return in_table(kWide, ch) ? 2 : 1;
}

}  // namespace zelmor
