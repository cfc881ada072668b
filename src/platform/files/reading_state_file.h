// Where a user's reading of texts in libraries they cannot write is kept:
// the one state kept outside a library, $XDG_STATE_HOME/zelmor/reading-state
// (~/.local/state/zelmor/reading-state when XDG_STATE_HOME is unset, empty
// or not an absolute path). One line per text, known by its checksum:
//
//   CHECKSUM<TAB>OFFSET<TAB>ENCODING
//
// 32 lowercase hexadecimal digits, the byte offset in decimal, and the
// encoding's word (the caller's). At most kMostTexts lines, the text read
// last at the end; the oldest go first. A line not of this form is dropped
// at the next write.
//
// The directory is made 0700 where it is missing and used only when it is a
// directory of the user's own that nobody else may write; the file is read
// only when it is a regular file of theirs (never through a link), and
// written as a new file (0600, O_CREAT|O_EXCL|O_NOFOLLOW under a fresh name
// beside it) that is then renamed over it. Whatever fails (no home, a home
// that cannot be written), nothing is kept and nothing is said: a reading
// position is a convenience, never a reason to fail a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelmor::reading_state_file {

constexpr size_t kMostTexts = 1000;

struct Reading {
  int64_t offset = 0;
  std::string encoding;  // a word of letters, digits and '-'
  bool operator==(const Reading&) const = default;
};

// The file's path; empty when neither XDG_STATE_HOME nor HOME gives one.
std::string path();

// The reading kept for the text of this checksum (32 hexadecimal digits);
// none when there is none, or no usable file.
std::optional<Reading> find(std::string_view checksum_hex);

// Keeps `reading` for the text of this checksum as the one read last.
void keep(std::string_view checksum_hex, const Reading& reading);

}  // namespace zelmor::reading_state_file
