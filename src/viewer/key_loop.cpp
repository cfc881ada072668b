// The key loop: called once for every page rendered completely. It records
// where the page began, then waits on this page until a key leaves the
// viewing or moves to another page; Enter, F1 and F2 act and keep waiting.
// During the silent run no key is read: every call moves one page on.
#include <limits>

#include "platform/keys.h"
#include "viewer/viewing.h"

namespace zelmor {

namespace {

constexpr uint8_t kLastForeground = 15;
constexpr uint8_t kLastBackground = 7;

}  // namespace

void Viewing::Page_up_Page_down() {
  display_m_type display_key = display_m_type::NONE;
  block_change_required = false;
  record_page_start();
  special_block_change_required = false;
  bug_fix = false;
  const bool colour = !console_.monochrome();
  while (!opening_entrance && display_key == display_m_type::NONE && !read_quit_flag) {
    ch = console_.ReadKey();
    // The marked page is stored in 16 bits; a deeper page cannot be marked.
    if (ch == keys::kEnter && page <= std::numeric_limits<int16_t>::max()) {
      format = static_cast<int16_t>(page);
    }
    if (ch == keys::kEscape) {
      read_quit_flag = true;
    } else if (ch == keys::kExtended) {
      ch = console_.ReadKey();
      if (ch == keys::kAltX) read_quit_flag = true;
      if (ch == keys::kF1 && colour) {
        foreground = static_cast<uint8_t>(foreground + 1);
        if (foreground > kLastForeground) foreground = 0;
        recolour(3);
      }
      if (ch == keys::kF2 && colour) {
        bblue = static_cast<uint8_t>(bblue + 1);
        if (bblue > kLastBackground) bblue = 0;
        recolour(1);
      }
      if (ch == keys::kPgUp) {
        if (page != 1) {
          display_key = display_m_type::PGUP;
          --page;
          FinalX = 1;
        }
      } else if (ch == keys::kPgDn && !at_end_of_file()) {
        display_key = display_m_type::PGDN;
        ++page;
      }
    }
  }
  silent_run_step(display_key);
  if (display_key == display_m_type::PGUP) set_up_previous_page();
  if (display_key == display_m_type::PGDN) set_up_next_page();
  special_switch = false;
}

}  // namespace zelmor
