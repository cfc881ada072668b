// The frame; see frame.h. Everything is drawn through the console except
// the recolouring, which rewrites the attribute bytes of whole rows and
// leaves the characters as they are. The screen is shown only at a key
// wait, so rewriting it in place never shows a half-recoloured state.
#include "viewer/frame.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/console/key_help.h"
#include "platform/console/palette.h"
#include "viewer/reader_hints.h"
#include "viewer/reader_layout.h"

namespace zelmor {

namespace {

namespace layout = reader_layout;

constexpr uint8_t kLastForeground = 15;
constexpr uint8_t kLastBackground = 7;

// Any value beyond `last` (a damaged record) also steps round to 0.
uint8_t next_colour(uint8_t colour, uint8_t last) {
  // The highest colour wraps to 0: 15 for the text, 7 for the background.
  const auto next = static_cast<uint8_t>(colour + 1);
  return next > last ? 0 : next;
}

}  // namespace

Frame::Frame(Console& console, std::string file_name, bool page_numbers_wanted, uint8_t foreground,
             uint8_t background)
    : console_(console),
      file_name_(std::move(file_name)),
      page_numbers_wanted_(page_numbers_wanted),
      given_foreground_(foreground),
      given_background_(background),
      foreground_(console.monochrome() ? role_colours(Role::kText, true).foreground : foreground),
      background_(console.monochrome() ? role_colours(Role::kText, true).background : background) {}

void Frame::draw_header() {
  console_.Window(1, 1, kScreenColumns, kScreenRows);
  use_role(console_, Role::kTitle);
  console_.GotoXY(layout::kNameColumn, layout::kTitleRow);
  console_.ClrEol();
  console_.WriteCells(file_name_);
  console_.WriteLn();
  if (!console_.monochrome()) {
    console_.GotoXY(layout::kColourKeysColumn, layout::kTitleRow);
    console_.WriteLn(hints_text(kColourKeyHints));
  }
  console_.GotoXY(layout::kMarkKeyColumn, layout::kTitleRow);
  console_.WriteLn(hint_text(kMarkKeyHint));
  console_.GotoXY(1, layout::kPageRow);
  console_.ClrEol();
}

void Frame::draw_page_number(int32_t page) {
  console_.Window(1, 1, kScreenColumns, kScreenRows);
  if (!page_numbers_wanted_) return;
  use_role(console_, Role::kTitle);
  const int shifted =
      std::max(0, static_cast<int>(std::to_string(page).size()) - layout::kPageNumberDigits);
  if (shifted < shifted_) {
    // A shorter number than the one before: the cells the longer one's
    // position took on the left are blank again.
    console_.GotoXY(layout::kPositionColumn - shifted_, layout::kPageRow);
    console_.Write(std::string(static_cast<size_t>(shifted_ - shifted), ' '));
  }
  shifted_ = shifted;
  console_.GotoXY(layout::kPageNumberColumn - shifted, layout::kPageRow);
  console_.ClrEol();
  console_.Write("Page  ");
  console_.WriteInt(page);
  console_.WriteLn();
}

void Frame::draw_position(int64_t page_end, int64_t file_size, bool last_page) {
  if (!page_numbers_wanted_) return;
  console_.Window(1, 1, kScreenColumns, kScreenRows);
  use_role(console_, Role::kTitle);
  std::string position = "(END)";
  if (!last_page && file_size > 0) position = std::to_string(page_end * 100 / file_size) + "%";
  position.insert(0, layout::kPositionWidth - position.size(), ' ');
  // Moved left with a long page number, it also writes the blank between
  // them, over what the position stood on before.
  if (shifted_ > 0) position += ' ';
  console_.GotoXY(layout::kPositionColumn - shifted_, layout::kPageRow);
  console_.Write(position);
}

void Frame::draw_encoding(TextEncoding encoding) {
  console_.Window(1, 1, kScreenColumns, kScreenRows);
  use_role(console_, Role::kTitle);
  console_.GotoXY(layout::kEncodingColumn, layout::kPageRow);
  const auto name = [](TextEncoding e) {
    switch (e) {
      case TextEncoding::kUtf8:
        return "UTF-8";
      case TextEncoding::kCp437:
        return "code page 437";
      case TextEncoding::kLatin1:
        break;
    }
    return "Latin-1";
  };
  std::string text = name(encoding);
  text.resize(layout::kEncodingKeyColumn - layout::kEncodingColumn, ' ');
  text += hint_text(kEncodingKeyHint);
  text += name(next_encoding(encoding));
  text.resize(layout::kEncodingWidth, ' ');
  console_.Write(text);
}

void Frame::clear_text_window() {
  console_.TextColor(foreground_);
  console_.TextBackground(background_);
  console_.Window(1, layout::kTextTop, kScreenColumns, kScreenRows);
  console_.ClrScr();
}

void Frame::step_foreground() {
  if (console_.monochrome()) return;
  foreground_ = next_colour(foreground_, kLastForeground);
  if (foreground_ == background_) foreground_ = next_colour(foreground_, kLastForeground);
  recolour(layout::kTextTop);
}

void Frame::step_background() {
  if (console_.monochrome()) return;
  background_ = next_colour(background_, kLastBackground);
  if (background_ == foreground_) background_ = next_colour(background_, kLastBackground);
  recolour(1);
}

void Frame::reverse_cell(int index, bool standing_out) {
  screen_cell_record& cell =
      console_.total_screen()[index / kScreenColumns][index % kScreenColumns];
  cell.attribute = match_attribute(cell.attribute, standing_out);
  if (standing_out && cell.overstrike == kPlain) cell.overstrike = kBold;
}

void Frame::recolour(int first_row) {
  const auto attr = static_cast<uint8_t>((background_ << 4) | foreground_);
  ScreenType& screen = console_.total_screen();
  for (int row = first_row; row <= kScreenRows; ++row) {
    for (auto& cell : screen[row - 1]) cell.attribute = attr;
  }
}

}  // namespace zelmor
