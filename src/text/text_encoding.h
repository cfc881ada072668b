// Which character set a stored text is shown in. A text is taken as UTF-8
// when it starts with a byte-order mark, or when its first block is valid
// UTF-8 holding at least one multi-byte sequence; a sequence cut short by
// the block's end counts neither way. Anything else is code page 437, so a
// text of plain ASCII, box drawing or lone accented code page 437 bytes
// shows as it always has. Latin-1 is never detected: F3 reaches it.
#pragma once

#include <cstdint>
#include <span>

namespace zelmor {

enum class TextEncoding : uint8_t { kCp437, kUtf8, kLatin1 };

// The encoding F3 switches to: UTF-8, code page 437, Latin-1, round.
constexpr TextEncoding next_encoding(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return TextEncoding::kCp437;
    case TextEncoding::kCp437:
      return TextEncoding::kLatin1;
    case TextEncoding::kLatin1:
      break;
  }
  return TextEncoding::kUtf8;
}

TextEncoding detect_encoding(std::span<const uint8_t> first_block);

}  // namespace zelmor
