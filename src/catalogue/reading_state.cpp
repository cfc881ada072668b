// The file's ENCODING words; see reading_state.h.
#include "catalogue/reading_state.h"

#include <string>

#include "platform/files/reading_state_file.h"

namespace zelmor {
namespace {

// Each chosen encoding: the one it shows, and its word in the user's file.
struct EncodingRow {
  ChosenEncoding chosen;
  std::optional<TextEncoding> shown;
  const char* word;
};

// The kNone row must stay first, as row_where falls back to it. Changing a word makes records
// already kept under the old one read as kNone.
constexpr EncodingRow kEncodings[] = {
    {ChosenEncoding::kNone, std::nullopt, "none"},
    {ChosenEncoding::kUtf8, TextEncoding::kUtf8, "utf-8"},
    {ChosenEncoding::kCp437, TextEncoding::kCp437, "cp437"},
    {ChosenEncoding::kLatin1, TextEncoding::kLatin1, "latin-1"},
};

template <typename Test>
const EncodingRow& row_where(const Test& test) {
  for (const EncodingRow& row : kEncodings) {
    if (test(row)) return row;
  }
  return kEncodings[0];
}

const char* word_of(ChosenEncoding encoding) {
  return row_where([&](const EncodingRow& row) { return row.chosen == encoding; }).word;
}

// The match is exact: "utf-8" gives kUtf8, but "UTF-8" or an unknown word gives kNone.
ChosenEncoding encoding_of(const std::string& word) {
  return row_where([&](const EncodingRow& row) { return word == row.word; }).chosen;
}

}  // namespace

ReadingState reading_state_of(const Container& container, int k) {
  const Entry& entry = container.entry(k);
  if (container.writable() || !entry.checksum) return entry.reading;
  // With no record in the user's file, the state stored in the library stands.
  const auto kept = reading_state_file::find(checksum_hex(*entry.checksum));
  if (!kept) return entry.reading;
  return ReadingState{kept->offset, encoding_of(kept->encoding)};
}

bool keep_reading_state(Container& container, int k, const ReadingState& state) {
  const Entry& entry = container.entry(k);
  if (container.writable()) {
    if (entry.reading == state) return false;
    container.set_reading_state(k, state);
    return true;
  }
  // Compared with the state in effect, not entry.reading: if the library says offset 0 and the
  // user's file 500, leaving at 0 must still be written, or the next viewing would start from 500.
  if (entry.checksum && reading_state_of(container, k) != state) {
    reading_state_file::keep(checksum_hex(*entry.checksum),
                             {state.offset, word_of(state.encoding)});
  }
  // False even after a write to the user's file, since the library's entries are unchanged.
  return false;
}

std::optional<TextEncoding> shown_encoding(ChosenEncoding chosen) {
  return row_where([&](const EncodingRow& row) { return row.chosen == chosen; }).shown;
}

// An empty `shown` equals the kNone row's nullopt, so this reverses shown_encoding for every row.
ChosenEncoding chosen_encoding(std::optional<TextEncoding> shown) {
  return row_where([&](const EncodingRow& row) { return row.shown == shown; }).chosen;
}

}  // namespace zelmor
