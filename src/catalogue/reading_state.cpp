// The file's ENCODING words; see reading_state.h.
#include "catalogue/reading_state.h"

#include <string>

#include "platform/files/reading_state_file.h"

namespace zelmor {
namespace {

struct EncodingWord {
  ChosenEncoding encoding;
  const char* word;
};

constexpr EncodingWord kEncodingWords[] = {
    {ChosenEncoding::kNone, "none"},
    {ChosenEncoding::kUtf8, "utf-8"},
    {ChosenEncoding::kCp437, "cp437"},
    {ChosenEncoding::kLatin1, "latin-1"},
};

const char* word_of(ChosenEncoding encoding) {
  for (const EncodingWord& e : kEncodingWords) {
    if (e.encoding == encoding) return e.word;
  }
  return "none";
}

ChosenEncoding encoding_of(const std::string& word) {
  for (const EncodingWord& e : kEncodingWords) {
    if (word == e.word) return e.encoding;
  }
  return ChosenEncoding::kNone;
}

}  // namespace

ReadingState reading_state_of(const Container& container, int k) {
  const Entry& entry = container.entry(k);
  if (container.writable() || !entry.checksum) return entry.reading;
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
  if (entry.checksum && reading_state_of(container, k) != state) {
    reading_state_file::keep(checksum_hex(*entry.checksum),
                             {state.offset, word_of(state.encoding)});
  }
  return false;
}

std::optional<TextEncoding> shown_encoding(ChosenEncoding chosen) {
  switch (chosen) {
    case ChosenEncoding::kUtf8:
      return TextEncoding::kUtf8;
    case ChosenEncoding::kCp437:
      return TextEncoding::kCp437;
    case ChosenEncoding::kLatin1:
      return TextEncoding::kLatin1;
    case ChosenEncoding::kNone:
      break;
  }
  return std::nullopt;
}

ChosenEncoding chosen_encoding(std::optional<TextEncoding> shown) {
  if (!shown) return ChosenEncoding::kNone;
  switch (*shown) {
    case TextEncoding::kUtf8:
      return ChosenEncoding::kUtf8;
    case TextEncoding::kCp437:
      return ChosenEncoding::kCp437;
    case TextEncoding::kLatin1:
      return ChosenEncoding::kLatin1;
  }
  return ChosenEncoding::kNone;
}

}  // namespace zelmor
