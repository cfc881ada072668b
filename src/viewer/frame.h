// The frame around the text: the two header rows, the page number, the
// encoding a UTF-8 (or F3-switched) text is shown in, the
// text window (rows 3..25) in the file's colours, and the stepping of those
// colours by F1 and F2. The frame owns the colours; on a monochrome screen
// they show as white on black and stay so, and the text's own colours are
// handed back unchanged: that look belongs to this screen, not to the text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console/console.h"
#include "text/text_encoding.h"

namespace zelmor {

class Frame {
 public:
  Frame(Console& console, std::string file_name, bool page_numbers_wanted, uint8_t foreground,
        uint8_t background);

  void draw_header();
  // "Page  " and the number from column 70; a number of more than five
  // digits moves left by the digits it has more, and the position with it.
  void draw_page_number(int32_t page);
  // Left of the page number: how far into the text the page on screen
  // reaches, as a share of its bytes ("37%"), or "(END)" on the last page.
  void draw_position(int64_t page_end, int64_t file_size, bool last_page);
  // Row 2 from column 1: the encoding the text is shown in and the key that
  // switches it. A code page 437 text shows nothing there until F3.
  void draw_encoding(TextEncoding encoding);
  // The text window is cleared in the file's colours once per page; the
  // renderer then only stores characters.
  void clear_text_window();
  // Colour screens only: the next text colour (0..15, round), recolouring
  // rows 3..25; the next background (0..7, round), recolouring rows 1..25.
  // Either steps over the colour that would equal the other, so the text
  // never turns invisible; colours stored that way are shown as they are.
  void step_foreground();
  void step_background();
  // Shows a cell in reverse video: its foreground and background swapped
  // (the foreground's bright bit dropped, as a background has none). A cell
  // `standing_out` is also bright and bold.
  void reverse_cell(int index, bool standing_out = false);

  // The text's colours as they are to be kept.
  uint8_t foreground() const { return console_.monochrome() ? given_foreground_ : foreground_; }
  uint8_t background() const { return console_.monochrome() ? given_background_ : background_; }

 private:
  void recolour(int first_row);

  Console& console_;
  const std::string file_name_;
  const bool page_numbers_wanted_;
  const uint8_t given_foreground_;
  const uint8_t given_background_;
  uint8_t foreground_;  // as shown
  uint8_t background_;
  int shifted_ = 0;  // columns the page number drawn last stands left of its place
};

}  // namespace zelmor
