// The viewer's entry point: one stored file shown page by page until the
// user leaves it or reading it fails. What the user chose (colours, the
// marked page, the encoding) and where the text was left come back in the
// result, for the caller to keep. The viewer draws only through the
// console it is given and reads only through the text source; it never
// ends the run itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/console/console.h"
#include "text/block_loader.h"
#include "text/text_encoding.h"
#include "text/text_source.h"

namespace zelmor {

struct ViewRequest {
  Console& console;
  TextSource& source;
  std::span<uint8_t> buffer;  // the block buffer lent for the viewing: kBlockSize bytes
  std::string file_name;      // shown at the start of the header row
  int32_t textfile_size = 0;
  bool cursor_change = false;  // hide the cursor while viewing, show it after
  bool page_numbers_wanted = true;
  uint8_t foreground = 0;    // text colour, 0..15
  uint8_t background = 0;    // 0..7
  uint16_t marked_page = 1;  // the marked page; 1: none, above 1: open at that page
  // Code page 437 text to look for: when given, the viewing opens on the
  // first page with a match instead of the marked page, the search active.
  std::string initial_search = {};
  // The encoding the user chose for this text (F3) at an earlier viewing,
  // shown from the first page on (the silent run to the marked page too);
  // none: the guess from the text's first block.
  std::optional<TextEncoding> encoding = std::nullopt;
};

struct [[nodiscard]] ViewResult {
  uint8_t foreground = 0;    // as changed by F1; as given on a monochrome screen
  uint8_t background = 0;    // as changed by F2; as given on a monochrome screen
  uint16_t marked_page = 1;  // as changed by Enter
  int16_t dos_error = 0;     // 0, or the I/O result that ended the viewing
  // The encoding the text was left in when it is not the guess (the
  // user's choice, to show it in next time); none: the guess.
  std::optional<TextEncoding> encoding = std::nullopt;
  int64_t left_at = 0;  // the first byte of the page shown last
};

[[nodiscard]] ViewResult display_file(const ViewRequest& request);

}  // namespace zelmor
