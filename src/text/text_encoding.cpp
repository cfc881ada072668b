// The encoding decision; see text_encoding.h.
#include "text/text_encoding.h"

#include <string_view>

#include "platform/console/cp437.h"

namespace zelmor {

TextEncoding detect_encoding(std::span<const uint8_t> first_block) {
  const std::string_view text(reinterpret_cast<const char*>(first_block.data()),
                              first_block.size());
  // A byte-order mark decides at once; the bytes after it are not checked.
  if (text.starts_with("\xEF\xBB\xBF")) return TextEncoding::kUtf8;
  bool multi_byte = false;
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const cp437::Utf8Char c = cp437::decode_utf8(text.substr(i));
    // One invalid sequence outweighs every valid one before it.
    if (c.status == cp437::Utf8Char::Status::kInvalid) return TextEncoding::kCp437;
    // Leaves multi_byte as the whole sequences set it, so ASCII ending in a lone C3 stays code
    // page 437.
    if (c.status == cp437::Utf8Char::Status::kIncomplete) break;  // cut by the block's end
    multi_byte = true;
    i += c.length;
  }
  return multi_byte ? TextEncoding::kUtf8 : TextEncoding::kCp437;
}

}  // namespace zelmor
