// The paging moves: what the next page to render is, after a page has been
// completed and a key (or the silent run) asked to move. They only set the
// viewing state up; the renderer loads whatever block the page needs.
#include "viewer/viewing.h"

namespace zelmor {

// A page that ran into a later block was recorded at that block change, in
// the block it began in; every other page begins in the block now in buf.
void Viewing::record_page_start() {
  if (!bug_fix) {
    page_bufcounter.record(page, static_cast<uint16_t>(first_bufcounter), last_block);
  }
}

// The block in buf is the file's last and all of it has been rendered.
bool Viewing::at_end_of_file() const {
  return bufcounter_accum == SizeOfInputFile && bufcounter > TotalNumRead;
}

// The silent run to the marked page moves one page per completed page. A
// marked page beyond the file's end (a damaged record) stops the run at the
// last page, which is then rendered again, this time on screen.
void Viewing::silent_run_step(display_m_type& display_key) {
  if (opening_entrance && format != 1 && page < format) {
    if (at_end_of_file()) {
      opening_entrance = false;
      set_up_same_page();
      return;
    }
    display_key = display_m_type::PGDN;
    ++page;
  }
  if (opening_entrance && format != 1 && page == format) opening_entrance = false;
}

void Viewing::set_up_previous_page() {
  first_bufcounter = page_bufcounter.position(page);
  current_block = page_bufcounter.block(page);
  block_change_required = (current_block != last_block);
}

void Viewing::set_up_next_page() {
  if (bufcounter > TotalNumRead) {
    first_bufcounter = 1;
    current_block = static_cast<uint16_t>(current_block + 1);
    block_change_required = true;
  } else {
    first_bufcounter = bufcounter;
  }
}

void Viewing::set_up_same_page() {
  set_up_previous_page();
  FinalX = page_FinalX;
}

}  // namespace zelmor
