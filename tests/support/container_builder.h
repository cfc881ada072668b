// The one way tests build a container: a program image, the record listing
// the entries, and their bytes behind it, laid out as imports one after
// another would have appended them (the first entry's bytes first, every
// offset counted from the container's end).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// A name as the import stores it: padded with spaces to 12 characters.
std::string padded_name(const std::string& name);

}  // namespace zelmor::test
