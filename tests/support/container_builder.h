// The one way tests build a container: a program image, the record listing
// the entries, and their bytes behind it, laid out as imports one after
// another would have appended them (the first entry's bytes first, every
// offset counted from the container's end). build_container lays it out as
// earlier versions did (the first text right behind the record, as
// docs/FORMAT.md describes them); build_library as this version does, with
// the header and the extension between the record and the texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/library_extension.h"
#include "store/library_header.h"
#include "store/record.h"
#include "support/test_support.h"

namespace zelmor::test {

struct StoredEntry {
  std::string name;  // goes into the record exactly as given
  Bytes data;
  int32_t time = 0;
  std::string description;
  uint8_t text_colour = 15;
  uint8_t background_colour = 0;
  uint16_t marked_page = 1;
  std::optional<int32_t> size;  // the recorded size, when it is not data.size()
  // The recorded offset, when it is not where the bytes lie (a damaged record).
  std::optional<int32_t> offset;
  // What the extension keeps (build_library only): the real name, and the
  // checksum, of `data` unless one is given or it is to be unknown.
  std::string real_name;
  std::optional<Checksum128> checksum;
  bool checksum_known = true;
  ReadingState reading;
};

inline StoredEntry stored_entry(std::string name, Bytes data) {
  StoredEntry e;
  e.name = std::move(name);
  e.data = std::move(data);
  return e;
}

struct BuiltContainer {
  Bytes bytes;
  file_record_type record;
};

BuiltContainer build_container(const Bytes& image, const std::vector<StoredEntry>& entries);
BuiltContainer build_library(const Bytes& image, const std::vector<StoredEntry>& entries);

// An import as an earlier version makes it (docs/FORMAT.md, "Finding a
// stored text"): `data` appended at the end of the file at `path`, every
// entry in use `data.size()` further from the end, and the text entered
// behind the last entry. Header and extension it knows nothing of.
void import_as_an_earlier_version(const std::string& path, size_t image_size,
                                  const std::string& padded_name, const Bytes& data);

// What a library of this version holds between its record and its texts.
constexpr size_t kLibraryFront = kHeaderSize + kExtensionSize;

// A name as the import stores it: padded with spaces to 12 characters.
std::string padded_name(const std::string& name);

}  // namespace zelmor::test
