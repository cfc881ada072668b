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
// in caret notation), kTabs separates them by single tabs for cut and awk
// (every byte its code page 437 glyph, no two bytes alike).
std::string list_line(int k, const Entry& entry, ListLayout layout);

// The closing line of the column layout: the number of texts, the bytes
// they hold, and the bytes a compaction would give back (with how, when
// there are any).
std::string space_line(const EntryList& entries, TextArea area);

// The entry a command-line argument names: a number 1..count(), or else a
// stored name compared ignoring ASCII case and trailing blanks, or else the
// long name the import kept in the description of an entry stored under its
// alias (see longname::restored_name), case ignored. 0 when none.
int find_entry(const EntryList& entries, std::string_view name_or_number);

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
