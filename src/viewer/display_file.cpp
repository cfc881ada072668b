// display_file: one viewing from set-up to clean-up. The viewing never ends
// the run; a failed file operation comes back as its I/O result in
// dos_error, and the caller decides what to report.
#include "viewer/display_file.h"

#include "platform/io_result.h"
#include "viewer/viewing.h"

namespace zelmor {

Viewing::Viewing(Console& console, uint8_t* buffer, int64_t magic_production_exe_size_in,
                 int64_t container_size_in, const std::string& file_name_in,
                 const std::string& exe_name_in, int32_t textfile_size_in,
                 int32_t textfile_offset_in, bool cursor_change_in, bool page_numbers_wanted_in,
                 uint8_t foreground_in, uint8_t bblue_in, int16_t format_in)
    : foreground(foreground_in),
      bblue(bblue_in),
      format(format_in),
      console_(console),
      magic_production_exe_size(magic_production_exe_size_in),
      container_size(container_size_in),
      file_name(file_name_in),
      exe_name(exe_name_in),
      textfile_size(textfile_size_in),
      textfile_offset(textfile_offset_in),
      cursor_change(cursor_change_in),
      page_numbers_wanted(page_numbers_wanted_in),
      buf(buffer),
      total_screen(console.total_screen()) {}

void Viewing::run() {
  set_up();
  if (buf == nullptr) {
    fail_with(io::kNotEnoughMemory);
  } else {
    Openfile();
  }
  if (!read_quit_flag) show_pages();
  clean_up();
}

void Viewing::set_up() {
  opening_entrance = (format > 1);
  CR = 13;
  LF = 10;
  Iocode = 0;
  the_error = false;
  dos_error = 0;
  if (cursor_change) console_.cursor(false);
  if (console_.monochrome()) {
    foreground = White;
    bblue = Black;
  }
  draw_header();
}

// Pages one after another: render, wait on the page (or step the silent
// run), frame the next one. A page completed after a block change mid-page
// still starts its successor at the top row.
void Viewing::show_pages() {
  clear_text_window();
  bufcounter_accum = 0;
  first_bufcounter = 1;
  current_block = 1;
  last_block = 0;
  page = 1;
  LastY = 1;
  FinalX = 1;
  special_block_change_required = bug_fix = special_switch = false;
  LoadFile(current_block, last_block);
  if (SizeOfInputFile == 0) read_quit_flag = true;
  while (!read_quit_flag) {
    render_page();
    if (read_quit_flag) break;
    Page_up_Page_down();
    draw_page_number();
    clear_text_window();
    if (!special_block_change_required) LastY = Y;
    if (LastY > 22) LastY = 1;
  }
}

void Viewing::clean_up() {
  if (the_error) dos_error = Iocode;
  Iocode = FromF.Close();  // fails harmlessly when never opened or already closed
  if (cursor_change) console_.cursor(true);
  console_.Window(1, 1, kScreenColumns, kScreenRows);
}

void display_file(Console& console, uint8_t* buffer, int64_t magic_production_exe_size,
                  int64_t container_size, const std::string& file_name, const std::string& exe_name,
                  int32_t textfile_size, int32_t textfile_offset, bool cursor_change,
                  bool page_numbers_wanted, uint8_t& foreground, uint8_t& bblue, int16_t& format,
                  int16_t& dos_error) {
  Viewing viewing(console, buffer, magic_production_exe_size, container_size, file_name, exe_name,
                  textfile_size, textfile_offset, cursor_change, page_numbers_wanted, foreground,
                  bblue, format);
  viewing.run();
  foreground = viewing.foreground;
  bblue = viewing.bblue;
  format = viewing.format;
  dos_error = viewing.dos_error;
}

}  // namespace zelmor
