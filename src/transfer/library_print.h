// The library on standard output, for scripts: one line per entry, and the
// stored bytes of chosen entries. Both work from a library as the library
// reader read it, and read stored bytes through its held file.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "store/copy_buffer.h"
#include "store/entry_list.h"
#include "store/library_reader.h"
#include "store/record.h"

namespace zelmor {

enum class ListLayout { kColumns, kTabs };

// Entry k as one line (with its line end): number, stored name, size, date
// and time in ISO 8601 and description; names and descriptions without
// their trailing blanks. kColumns aligns the fields for reading (controls
// in caret notation) and shows the real name, where it is not the stored
// name, in place of a description the import made from it (one the user
// typed follows it); kTabs separates them by single tabs for cut and awk
// (every byte of a stored name or description its code page 437 glyph, no
// two bytes alike) and ends with the real name (see tsv_escaped) and the
// checksum, each empty when unknown.
std::string list_line(int k, const Entry& entry, ListLayout layout);

// A real name as --list=tsv gives it: its bytes, with TAB, LF, CR and `\`
// as `\t`, `\n`, `\r` and `\\`, and every other byte that would not show as
// a visible character of its own (another control, a byte that is no UTF-8,
// a C1 control, a character that reorders or hides text) as `\xHH`, so a
// line stays one line and `printf %b` gives the bytes back.
std::string tsv_escaped(std::string_view bytes);

// The closing line of the column layout: the number of texts, the bytes
// they hold, and the bytes a compaction would give back (with how, when
// there are any).
std::string space_line(const EntryList& entries, TextArea area);

// Receives the bytes to print; false when they could not be written.
using ByteSink = std::function<bool(std::span<const uint8_t>)>;

enum class [[nodiscard]] PrintResult{kDone, kReadFailed, kWriteFailed};

// Passes entry k's stored bytes to `sink` unchanged, through the copy buffer
// one block at a time, so a text of any size is never held whole. An entry
// whose span is damaged (see entry_span) is a read failure and prints
// nothing.
[[nodiscard]] PrintResult print_entry(const LibraryReader& library, int k, CopyBuffer& buffer,
                                      const ByteSink& sink);

}  // namespace zelmor
