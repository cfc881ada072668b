// The lines of a stored text that hold a pattern, as `grep -n` gives them:
// lines end at each line feed, are numbered from 1, and are handed over
// without their line feed (a carriage return before it stays). The text's
// encoding is decided from its first block as the reader decides it, and the
// pattern, given as Unicode characters, is made ready for it. Reads go
// through a block loader over the lent buffer; a line longer than a block
// is gathered across blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "text/text_source.h"

namespace zelmor {

using MatchingLine = std::function<void(int64_t line_number, std::string_view line)>;

struct [[nodiscard]] GrepResult {
  int64_t lines = 0;      // lines that hold the pattern
  int16_t dos_error = 0;  // 0, or the I/O result of a failed read
};

// `buffer`: at least kBlockSize bytes.
[[nodiscard]] GrepResult grep_text(TextSource& source, int32_t size, std::span<uint8_t> buffer,
                                   std::u32string_view pattern, const MatchingLine& on_line);

}  // namespace zelmor
