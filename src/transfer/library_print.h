// The library on standard output, for scripts: one line per entry, and the
// stored bytes of chosen entries. Both only read: they work from a record
// snapshot and a read-only binding, and never write the container.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "store/copy_buffer.h"
#include "store/record_snapshot.h"

namespace zelmor {

enum class ListLayout { kColumns, kTabs };

// Entry k as one line (with its line end): number, stored name, size, date
// and time in ISO 8601 and description; names and descriptions without
// their trailing blanks. kColumns aligns the fields for reading, kTabs
// separates them by single tabs for cut and awk.
std::string list_line(int k, const Entry& entry, ListLayout layout);

// The entry a --cat argument names: a number 1..no_files, or else a stored
// name compared ignoring ASCII case and trailing blanks. 0 when none.
int find_entry(const RecordSnapshot& snapshot, std::string_view name_or_number);

// Receives the bytes to print; false when they could not be written.
using ByteSink = std::function<bool(std::span<const uint8_t>)>;

enum class PrintResult { kDone, kReadFailed, kWriteFailed };

// Passes entry k's stored bytes to `sink` unchanged, through the copy buffer
// one block at a time, so a text of any size is never held whole. An entry
// out of range (RecordSnapshot::in_range) is a failed read: nothing printed.
PrintResult print_entry(const std::string& container_path, const RecordSnapshot& snapshot, int k,
                        CopyBuffer& buffer, const ByteSink& sink);

}  // namespace zelmor
