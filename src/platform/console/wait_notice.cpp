// The notice is drawn into the cells directly, so the console's window,
// cursor and attribute stay as the interrupted screen left them.
#include "platform/console/wait_notice.h"

#include <unistd.h>

#include <string>

#include "platform/console/palette.h"
#include "platform/console/shown_text.h"

namespace zelmor {

void WaitNotice::show(std::string_view text) {
  shown_ = true;
  if (!console_.terminal().shows_screen()) {
    std::string line = shown_text(text, ShownCharset::kCp437);
    line += '\n';
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    return;
  }
  ScreenRow& row = console_.total_screen()[kScreenRows - 1];
  if (!covered_) {
    covered_ = row;
    covered_notice_ = console_.bottom_row_notice();
  }
  console_.bottom_row_notice(true);
  row.fill(screen_cell_record{' ', role_attribute(Role::kWaitNotice, console_.monochrome())});
  for (size_t i = 0; i < text.size() && i < row.size(); ++i) {
    set_cp437(row[i], static_cast<uint8_t>(text[i]));
  }
  console_.flush();
}

WaitNotice::~WaitNotice() {
  if (!covered_) return;
  console_.total_screen()[kScreenRows - 1] = *covered_;
  console_.bottom_row_notice(covered_notice_);
}

}  // namespace zelmor
