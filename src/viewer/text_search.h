// Finding a typed text in a stored text, ignoring case. A SearchPattern is
// the typed text (code page 437 bytes, as keys arrive) made ready for one
// encoding: for a UTF-8 text it is converted to UTF-8 first. Case is folded
// for ASCII letters and for the accented letters the encoding has: in code
// page 437 the pairs such as é/É and ü/Ü, in UTF-8 the letters of Latin-1
// and Latin Extended-A. Every fold keeps a character's byte length, so a
// match is always as long as the pattern.
//
// The search over a whole stored text goes block by block through the
// block loader; a match cut by a block's end is found by joining the
// block's tail to the first bytes after it. Positions are byte offsets in
// the stored text, from 0.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/block_loader.h"
#include "viewer/text_encoding.h"

namespace zelmor {

class SearchPattern {
 public:
  // `typed`: code page 437 bytes. An empty pattern matches nothing.
  SearchPattern(std::string_view typed, TextEncoding encoding);
  // A pattern given as Unicode characters (a command-line argument, say).
  // In a code page 437 text a character the code page lacks can never
  // match, so neither does the pattern.
  SearchPattern(std::u32string_view characters, TextEncoding encoding);
  // The characters of UTF-8 text; an invalid byte stands for itself as a
  // code page 437 byte.
  static std::u32string utf8_characters(std::string_view utf8);

  bool empty() const { return bytes_.empty() || unmatchable_; }
  size_t length() const { return bytes_.size(); }  // bytes a match takes
  TextEncoding encoding() const { return encoding_; }
  const std::string& typed() const { return typed_; }

  // Whether a match begins at `at` and lies whole inside `text`.
  bool matches_at(std::span<const uint8_t> text, size_t at) const;
  // The first match beginning at or after `from`.
  std::optional<size_t> find_in(std::span<const uint8_t> text, size_t from = 0) const;
  // The last match beginning before `before`.
  std::optional<size_t> find_last_in(std::span<const uint8_t> text, size_t before) const;

 private:
  // One character of the pattern, folded: its bytes in the text and, for
  // characters with a case, the folded code to compare with.
  struct Unit {
    uint8_t length;
    char32_t folded;
  };
  bool unit_matches(const Unit& unit, const uint8_t* text) const;
  void build_skip_tables();

  std::string typed_;
  TextEncoding encoding_;
  bool unmatchable_ = false;
  std::vector<uint8_t> bytes_;  // the pattern in the text's encoding, folded
  std::vector<Unit> units_;
  // Bytes that may stand at each position of a match: a quick filter, the
  // exact test is matches_at.
  std::vector<std::array<bool, 256>> may_stand_;
  // The bytes that may begin and end a match, when each is one of at most
  // two: a filter that tests sixteen positions at once.
  struct TwoBytes {
    uint8_t one = 0;
    uint8_t other = 0;
  };
  bool two_byte_ends_ = false;
  TwoBytes first_bytes_;
  TwoBytes last_bytes_;
  std::array<uint32_t, 256> skip_forward_{};   // by the byte under the window's end
  std::array<uint32_t, 256> skip_backward_{};  // by the byte under the window's start
};

// The case fold of a code point or a code page 437 byte, exposed for tests.
char32_t fold_unicode(char32_t code);
uint8_t fold_cp437(uint8_t byte);

// Searches of a whole stored text through `blocks`, which is left holding
// whichever block the search ended in. A failed read gives its I/O result in
// `error` and no match.
// find_next looks only at matches beginning before `until`.
std::optional<int64_t> find_next(BlockLoader& blocks, const SearchPattern& pattern, int64_t from,
                                 int16_t& error,
                                 int64_t until = std::numeric_limits<int64_t>::max());
std::optional<int64_t> find_previous(BlockLoader& blocks, const SearchPattern& pattern,
                                     int64_t before, int16_t& error);

}  // namespace zelmor
