// Finding a typed text in a stored text as the reader shows it, ignoring
// case. A SearchPattern is the typed text (code page 437 bytes, as keys
// arrive) made ready for one encoding: for a UTF-8 text it is converted to
// UTF-8 first.
//
// Two scans. Where each character of the text is a cell of its own (no
// byte 8, no mark, no character of no width: shows_its_characters_alone),
// its bytes are what is shown, and the pattern is matched byte-wise: case
// is folded for ASCII, for the code page 437 pairs such as é/É, and in UTF-8
// for every two-byte letter (Latin, Greek, Cyrillic...); every fold keeps a
// character's byte length there. Elsewhere the text is read as the cells the
// reader draws (shown_cells.h): a struck-over form counts as the letter it
// shows, a letter and the marks on it compare composed (e + U+0301 as é),
// characters of no width are not there, and case is folded fully. A
// control compares as itself, though the reader draws a blank for it.
// Such a match may be longer than the pattern; reach() bounds it.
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

#include "text/block_loader.h"
#include "text/text_encoding.h"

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
  size_t length() const { return bytes_.size(); }  // bytes a byte-wise match takes
  size_t reach() const { return reach_; }          // bytes any match takes at most
  TextEncoding encoding() const { return encoding_; }
  const std::string& typed() const { return typed_; }

  // Whether a byte-wise match begins at `at` and lies whole inside `text`.
  bool matches_at(std::span<const uint8_t> text, size_t at) const;
  // The first match beginning at or after `from`; its length in bytes goes
  // to `length` when given.
  std::optional<size_t> find_in(std::span<const uint8_t> text, size_t from = 0,
                                size_t* length = nullptr) const;
  // The first place at or after `at` where a cell begins, reading `text`'s
  // cells from its start.
  size_t cell_boundary_from(std::span<const uint8_t> text, size_t at) const;
  // The last match beginning before `before`.
  std::optional<size_t> find_last_in(std::span<const uint8_t> text, size_t before,
                                     size_t* length = nullptr) const;

 private:
  // One character of the pattern, folded: its bytes in the text and, for
  // characters with a case, the folded code to compare with.
  struct Unit {
    uint8_t length;
    char32_t folded;
  };
  bool unit_matches(const Unit& unit, const uint8_t* text) const;
  void build_skip_tables();
  // Whether `text` holds something shown otherwise than its bytes say.
  bool shown_differs(std::span<const uint8_t> text) const;
  // The first match of the pattern's bytes as they are, at or after `from`.
  std::optional<size_t> find_bytes_in(std::span<const uint8_t> text, size_t from) const;
  std::optional<size_t> find_shown_in(std::span<const uint8_t> text, size_t from,
                                      size_t* length) const;

  std::string typed_;
  TextEncoding encoding_;
  bool unmatchable_ = false;
  bool compares_replacement_ = false;  // U+FFFD, which an invalid UTF-8 byte shows
  std::vector<uint8_t> bytes_;         // the pattern in the text's encoding, folded
  std::vector<Unit> units_;
  std::u32string compared_;  // the pattern as shown text compares
  size_t reach_ = 0;
  // Bytes that may stand at each position of a match: a quick filter, the
  // exact test is matches_at.
  std::vector<std::array<bool, 256>> may_stand_;
  std::array<uint8_t, 256> byte_fold_{};  // a single-byte encoding's bytes, folded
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
// find_next looks only at matches beginning before `until`. A match's length
// goes to `length` when given.
std::optional<int64_t> find_next(BlockLoader& blocks, const SearchPattern& pattern, int64_t from,
                                 int16_t& error,
                                 int64_t until = std::numeric_limits<int64_t>::max(),
                                 size_t* length = nullptr);
std::optional<int64_t> find_previous(BlockLoader& blocks, const SearchPattern& pattern,
                                     int64_t before, int16_t& error, size_t* length = nullptr);

}  // namespace zelmor
