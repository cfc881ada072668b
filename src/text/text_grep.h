// The lines of a stored text that hold a pattern, as `grep -n` gives them:
// lines end at each line feed, are numbered from 1, and are handed over
// without their line feed (a carriage return before it stays). The text's
// encoding is decided from its first block as the reader decides it, and the
// pattern, given as Unicode characters, is made ready for it. Reads go
// through a block loader over the lent buffer.
//
// Memory is bounded whatever the text: a line is searched wherever it runs,
// past any length, but only its first kMostLineBytes bytes are held and
// handed over; a longer line says its whole length beside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "text/text_encoding.h"
#include "text/text_source.h"

namespace zelmor {

constexpr size_t kMostLineBytes = 65536;

struct GrepLine {
  int64_t number = 0;
  // The line's bytes, its line feed not among them; only the first
  // kMostLineBytes of a longer line.
  std::span<const uint8_t> bytes;
  // The line's whole length in bytes, its line feed not counted (a carriage
  // return before it is): more than bytes.size() when the line was cut.
  int64_t length = 0;
  TextEncoding encoding = TextEncoding::kCp437;  // the text's, as the reader decides it
  bool cut() const { return length > static_cast<int64_t>(bytes.size()); }
};

using MatchingLine = std::function<void(const GrepLine& line)>;

struct [[nodiscard]] GrepResult {
  int64_t lines = 0;      // lines that hold the pattern
  int16_t dos_error = 0;  // 0, or the I/O result of a failed read
};

// `buffer`: at least kBlockSize bytes.
[[nodiscard]] GrepResult grep_text(TextSource& source, int32_t size, std::span<uint8_t> buffer,
                                   std::u32string_view pattern, const MatchingLine& on_line);

}  // namespace zelmor
