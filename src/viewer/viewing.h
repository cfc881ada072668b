// One viewing of one stored file: the whole viewing state and the operations
// on it. Layers, each using only those below it:
//   key loop      Page_up_Page_down: keys, marking, colours   (key_loop.cpp)
//   paging moves  next/previous page, the silent run          (paging.cpp)
//   page table    where each page starts                      (page_table.h)
//   renderer      byte rules and rendering passes of a page   (render.cpp)
//   block loader  Openfile, LoadFile: 60000-byte blocks       (block_loader.cpp)
// display_file.cpp sets a viewing up, drives it page by page and cleans up;
// frame.cpp draws the header, the page number and the text window.
//
// Invariants: positions in buf count from 1 and never pass TotalNumRead <=
// 60000; the render column X stays within 1..82 and the row Y within 1..23
// while a byte is rendered, so every cell written lies in screen rows 3..25.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/screen.h"
#include "store/copy_buffer.h"
#include "store/record.h"
#include "viewer/page_table.h"

namespace zelmor {

enum class display_m_type : uint8_t { PGUP = 0, PGDN = 1, NONE = 2 };

class Viewing {
 public:
  Viewing(Console& console, uint8_t* buffer, int64_t magic_production_exe_size,
          int64_t container_size, const std::string& file_name, const std::string& exe_name,
          int32_t textfile_size, int32_t textfile_offset, bool cursor_change,
          bool page_numbers_wanted, uint8_t foreground, uint8_t bblue, int16_t format);

  // Runs the viewing until the user leaves or a file operation fails.
  void run();

  uint8_t foreground;
  uint8_t bblue;
  int16_t format;
  int16_t dos_error = 0;

  // Block loader.
  void Openfile();
  void LoadFile(uint16_t& this_block, uint16_t& prev_block);
  // Key loop: called once for every page rendered completely.
  void Page_up_Page_down();

 private:
  // display_file.cpp
  void set_up();
  void show_pages();
  void clean_up();
  // frame.cpp
  void draw_header();
  void draw_page_number();
  void clear_text_window();
  void recolour(int first_row);
  // render.cpp
  void render_page();
  void rendering_pass();
  void render_byte(uint8_t b);
  void put_cell(uint8_t c);
  void block_used_up_mid_page();
  // paging.cpp
  void record_page_start();
  bool at_end_of_file() const;
  void silent_run_step(display_m_type& display_key);
  void set_up_previous_page();
  void set_up_next_page();
  void set_up_same_page();
  // block_loader.cpp
  void fail_with(int16_t code);
  bool damaged_position() const;

  Console& console_;
  const int64_t magic_production_exe_size;
  const int64_t container_size;

  // Parameters.
  const std::string file_name;
  const std::string exe_name;
  const int32_t textfile_size;
  const int32_t textfile_offset;
  const bool cursor_change;
  const bool page_numbers_wanted;

  // Viewing variables.
  int16_t dummyiocode = 0;
  int16_t Iocode = 0;
  bool special_block_change_required = false;  // this pass continues a page in a new block
  bool bug_fix = false;  // the page's start was recorded at a block change mid-page
  // The page just completed began in an earlier block than the one in buf.
  // Paging back asks the page table instead, which knows it for every page.
  bool special_switch = false;
  uint8_t X = 1;
  uint8_t Y = 1;
  uint8_t FinalX = 1;
  uint8_t LastY = 1;
  DosFile FromF;
  int32_t SizeOfInputFile = -1;
  uint32_t NumRead = 0;
  int32_t TotalNumRead = 0;
  uint8_t ch = 0;
  int32_t bufcounter = 1;
  int32_t first_bufcounter = 1;
  int32_t page = 1;  // wider than the record's marked page: no page limit
  PageTable page_bufcounter;
  int32_t bufcounter_accum = 0;
  uint16_t current_block = 1;
  uint16_t last_block = 0;
  bool block_change_required = false;
  bool read_quit_flag = false;
  bool just_had_13 = false;
  bool the_error = false;

  // Module state.
  bool opening_entrance = false;
  uint8_t CR = 13;
  uint8_t LF = 10;
  uint8_t* buf = nullptr;
  ScreenType& total_screen;
  ScreenType saved_screen{};
  static constexpr uint8_t tab_size = 8;

  uint8_t page_FinalX = 1;  // FinalX the page on screen started with
};

}  // namespace zelmor
