// Decoding follows what terminals send: ASCII controls, UTF-8 for other
// characters, and ECMA-48 sequences (CSI "ESC [", SS3 "ESC O", the Linux
// console's "ESC [ [") for keys without a character. Alt arrives as an Escape
// prefix. Complete sequences the PC keyboard has no key for are swallowed
// whole, so their bytes never reach the program as stray characters.
#include "platform/console/key_decoder.h"

#include <array>

#include "platform/ascii.h"
#include "platform/console/cp437.h"

namespace zelmor::keys {
namespace {

constexpr unsigned char kEsc = 27;

// The extended scan codes one key gives, by the modifier held; pick() chooses among them.
struct ScanSet {
  uint8_t plain, shift, ctrl, alt;
};

// Indexed by Named.
constexpr std::array<ScanSet, 10> kNamedScans = {{
    {kUp, kUp, 141, 152},
    {kDown, kDown, 145, 160},
    {kLeft, kLeft, 115, 155},
    {kRight, kRight, 116, 157},
    {kHome, kHome, 119, 151},
    {kEnd, kEnd, 117, 159},
    {kPgUp, kPgUp, 132, 153},
    {kPgDn, kPgDn, 118, 161},
    {kInsert, kInsert, 146, 162},
    {kDelete, kDelete, 147, 163},
}};

// A key has one code per modifier, not per combination, so the strongest wins: Ctrl, then Alt or
// Meta, then Shift. Modifier 6 gives bits 5 (Ctrl and Shift) and yields the Ctrl code.
uint8_t pick(const ScanSet& set, int modifier) {
  // Terminals send one plus the bits; 0 and 1 both mean no modifier, so an absent parameter needs
  // no special case.
  const int bits = modifier > 1 ? modifier - 1 : 0;  // 1 Shift, 2 Alt, 4 Ctrl, 8 Meta
  if (bits & 4) return set.ctrl;
  if (bits & (2 | 8)) return set.alt;
  if (bits & 1) return set.shift;
  return set.plain;
}

Decoded key(KeyEvent k, size_t length) {
  return {Decoded::Status::kKey, k, length};
}
Decoded skip(size_t length) {
  return {Decoded::Status::kSkip, 0, length};
}
// Length 0: nothing is consumed, and the same bytes are decoded again once more have arrived.
Decoded need_more() {
  return {Decoded::Status::kNeedMore, 0, 0};
}

// The parameter and final bytes of a control sequence.
struct Sequence {
  enum class Parse { kDone, kIncomplete, kMalformed } parse;
  std::string_view params;
  char final_byte;
  size_t length;  // through the final byte; for kMalformed, up to the bad byte
};

// Reads parameter bytes, then intermediate bytes, then one final byte, beginning at `start`, just
// past the introducer.
Sequence parse_sequence(std::string_view input, size_t start) {
  size_t i = start;
  while (i < input.size() && input[i] >= 0x30 && input[i] <= 0x3F) ++i;
  const size_t params_end = i;
  // rxvt ends Shift-modified keys with '$', otherwise an intermediate byte.
  const bool numeric =
      input.substr(start, i - start).find_first_not_of("0123456789;") == std::string_view::npos;
  // '$' lies in the intermediate range, so this test must come before the loop that skips those
  // bytes. "ESC [ 3 $" ends here with params "3" and length 4; without the test it would wait for
  // a final byte that never comes.
  if (i < input.size() && input[i] == '$' && numeric) {
    return {Sequence::Parse::kDone, input.substr(start, i - start), '$', i + 1};
  }
  while (i < input.size() && input[i] >= 0x20 && input[i] <= 0x2F) ++i;
  if (i >= input.size()) return {Sequence::Parse::kIncomplete, {}, 0, input.size()};
  // The length stops short of the bad byte, which is then decoded on its own. An Escape that
  // interrupts a sequence therefore starts a new one.
  if (input[i] < 0x40 || input[i] > 0x7E) return {Sequence::Parse::kMalformed, {}, 0, i};
  // Intermediate bytes count in the length but are left out of the parameters.
  return {Sequence::Parse::kDone, input.substr(start, params_end - start), input[i], i + 1};
}

// Up to two numeric parameters ("5", "1;5"); false for private forms ("?1").
bool numbers(std::string_view params, std::array<int, 2>& out) {
  // The defaults are no key number and modifier 1, meaning none: "5" gives {5, 1} and "1;5" gives
  // {1, 5}.
  out = {0, 1};
  int index = 0;
  int value = 0;
  bool seen = false;
  for (char c : params) {
    if (c == ';') {
      // An empty field gets its default. Fields after the second are checked for digits but not
      // stored.
      if (index < 2) out[index] = seen ? value : (index == 0 ? 0 : 1);
      ++index, value = 0, seen = false;
    } else if (c >= '0' && c <= '9') {
      // Digits are ignored once the value reaches 1000, so it never exceeds 9999 and a long run of
      // digits cannot overflow.
      value = value < 1000 ? value * 10 + (c - '0') : value;
      seen = true;
    } else {
      return false;
    }
  }
  // The last field has no ';' after it to store it in the loop.
  if (index < 2 && seen) out[index] = value;
  return true;
}

std::optional<KeyEvent> tilde_key(int number, int modifier) {
  switch (number) {
    case 1:
    case 7:
      return named_key(Named::kHomeKey, modifier);
    case 2:
      return named_key(Named::kInsertKey, modifier);
    case 3:
      return named_key(Named::kDeleteKey, modifier);
    case 4:
    case 8:
      return named_key(Named::kEndKey, modifier);
    case 5:
      return named_key(Named::kPageUp, modifier);
    case 6:
      return named_key(Named::kPageDown, modifier);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      // The numbering skips 16 and 22, so the offset grows by one after each gap: 15 - 10 is F5,
      // 17 - 11 is F6, 21 - 11 is F10 and 23 - 12 is F11.
      return function_key(number - 10, modifier);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return function_key(number - 11, modifier);
    case 23:
    case 24:
      return function_key(number - 12, modifier);
    default:
      return std::nullopt;
  }
}

// The numeric keypad in application mode: ESC O and one letter per key.
std::optional<KeyEvent> keypad_key(char final_byte) {
  // The two strings are matched by position and must stay equally long: 'k' is at index 11, which
  // is '+'. The keypad's Enter, 'M', is handled in letter_key().
  constexpr std::string_view kFinals = "pqrstuvwxyjklmnoX";
  constexpr std::string_view kCharacters = "0123456789*+,-./=";
  const size_t at = kFinals.find(final_byte);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<unsigned char>(kCharacters[at]);
}

std::optional<KeyEvent> letter_key(char final_byte, int modifier, bool ss3) {
  switch (final_byte) {
    case 'A':
      return named_key(Named::kUpArrow, modifier);
    case 'B':
      return named_key(Named::kDownArrow, modifier);
    case 'C':
      return named_key(Named::kRightArrow, modifier);
    case 'D':
      return named_key(Named::kLeftArrow, modifier);
    case 'H':
      return named_key(Named::kHomeKey, modifier);
    case 'F':
      return named_key(Named::kEndKey, modifier);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      // The letters P to S are consecutive, so 'R' - 'P' + 1 is F3.
      return function_key(final_byte - 'P' + 1, modifier);
    case 'Z':
      return ss3 ? std::nullopt : std::optional<KeyEvent>(extended(kShiftTab));
    case 'M':
      return ss3 ? std::optional<KeyEvent>(kEnter) : std::nullopt;
    default:
      return ss3 ? keypad_key(final_byte) : std::nullopt;
  }
}

std::optional<KeyEvent> sequence_key(const Sequence& seq, bool ss3) {
  std::array<int, 2> n;
  // Private forms end here without a key, and decode_sequence() then skips the sequence whole.
  if (!numbers(seq.params, n)) return std::nullopt;
  switch (seq.final_byte) {
    case '~':
      return tilde_key(n[0], n[1]);
    case '$':
      return tilde_key(n[0], 2);  // rxvt: Shift
    case '^':
      return tilde_key(n[0], 5);  // rxvt: Ctrl
    case '@':
      return tilde_key(n[0], 6);  // rxvt: Ctrl-Shift
    default:
      break;
  }
  // "ESC [ 1 ; 5 A" carries the modifier second; "ESC O 5 A" first.
  const int modifier = seq.params.find(';') != std::string_view::npos ? n[1] : (ss3 ? n[0] : 1);
  // "ESC O A" has no parameter, so its modifier is 0, which pick() reads as none. "ESC [ 5 A" has
  // no ';', so its 5 is not taken for a modifier.
  return letter_key(seq.final_byte, modifier, ss3);
}

// After "ESC [" or "ESC O" (introducer at input[1]).
Decoded decode_sequence(std::string_view input, bool quiet) {
  const bool ss3 = input[1] == 'O';
  const Sequence seq = parse_sequence(input, 2);
  switch (seq.parse) {
    case Sequence::Parse::kIncomplete:
      // `quiet` means no more bytes are expected: the unfinished sequence is dropped instead of
      // waited for.
      return quiet ? skip(input.size()) : need_more();
    case Sequence::Parse::kMalformed:
      return skip(seq.length);
    case Sequence::Parse::kDone:
      break;
  }
  const auto k = sequence_key(seq, ss3);
  return k ? key(*k, seq.length) : skip(seq.length);
}

// "ESC [ [ A" .. "ESC [ [ E": F1-F5 of the Linux console.
Decoded decode_linux_function(std::string_view input, bool quiet) {
  if (input.size() < 4) return quiet ? skip(input.size()) : need_more();
  const char c = input[3];
  // function_key() has a key for each of 1 to 5, so the result can be dereferenced unchecked.
  if (c >= 'A' && c <= 'E') return key(*function_key(c - 'A' + 1), 4);
  return skip(4);
}

Decoded decode_escape(std::string_view input, bool quiet) {
  // A lone Escape may be the key or the start of a sequence; only quiet input settles it.
  if (input.size() == 1) return quiet ? key(kEscape, 1) : need_more();
  const auto second = static_cast<unsigned char>(input[1]);
  if (second == '[' || second == 'O') {
    // Both '[' and 'O' are in alt_key()'s rows, so the dereference holds: Alt-[ or Alt-O.
    if (input.size() == 2) return quiet ? key(*alt_key(second), 2) : need_more();
    // This must come before decode_sequence(), to which the second '[' would be a valid final
    // byte; the letter after it would then be left over as a typed character.
    if (second == '[' && input[2] == '[') return decode_linux_function(input, quiet);
    return decode_sequence(input, quiet);
  }
  if (const auto alt = alt_key(second)) return key(*alt, 2);
  // Only the Escape is consumed; the second byte is decoded next, as in Escape pressed twice.
  return key(kEscape, 1);
}

Decoded decode_utf8_key(std::string_view input, bool quiet) {
  const cp437::Utf8Char c = cp437::decode_utf8(input);
  const auto raw = static_cast<unsigned char>(input[0]);
  switch (c.status) {
    case cp437::Utf8Char::Status::kOk:
      return key(cp437::from_unicode_or_question(c.ch), c.length);
    case cp437::Utf8Char::Status::kIncomplete:
      // The character was cut short: its first byte becomes a key and the rest are decoded in
      // turn.
      return quiet ? key(raw, 1) : need_more();
    case cp437::Utf8Char::Status::kInvalid:
      break;
  }
  // Not UTF-8: taken as a code page 437 byte as it stands.
  return key(raw, 1);
}

}  // namespace

KeyEvent plain_key(unsigned char byte, Source source) {
  switch (byte) {
    case 0:
      return extended(kCtrlAt);
    case 127:
      return kBackspace;
    case 10:
      // A line feed in text ends a line; from any other source it stays byte 10, which is Ctrl-J.
      return source == Source::kText ? kEnter : byte;
    default:
      return byte;
  }
}

// Scan codes run consecutively along each keyboard row, so a key's code is the row's first plus
// its position: 'c' is at index 3 of the third row, 43 + 3 = 46. Letters match in either case, but
// shifted punctuation such as '{' has no entry.
std::optional<KeyEvent> alt_key(unsigned char byte) {
  struct Row {
    std::string_view keys;
    uint8_t first_scan;
  };
  static constexpr std::array<Row, 4> kRows = {{
      {"qwertyuiop[]", 16},
      {"asdfghjkl;'`", 30},
      {"\\zxcvbnm,./", 43},
      {"1234567890-=", 120},
  }};
  const char lower = ascii::to_lower(static_cast<char>(byte));
  for (const Row& row : kRows) {
    const size_t at = row.keys.find(lower);
    if (lower != 0 && at != std::string_view::npos) {
      return extended(static_cast<uint8_t>(row.first_scan + at));
    }
  }
  return std::nullopt;
}

// Named's values index kNamedScans without a range check, so the enumerators and the table's rows
// must keep the same order.
KeyEvent named_key(Named k, int modifier) {
  return extended(pick(kNamedScans[static_cast<size_t>(k)], modifier));
}

std::optional<KeyEvent> function_key(int number, int modifier) {
  if (number >= 1 && number <= 10) {
    const auto n = static_cast<uint8_t>(number);
    // Each modifier has its own block of ten codes: Ctrl-F5 is 93 + 5 = 98. F11 and F12 lie
    // outside these blocks and take pairs of codes from 133 up: Alt-F12 is 139 + 1 = 140.
    return extended(pick({static_cast<uint8_t>(58 + n), static_cast<uint8_t>(83 + n),
                          static_cast<uint8_t>(93 + n), static_cast<uint8_t>(103 + n)},
                         modifier));
  }
  if (number == 11 || number == 12) {
    const auto n = static_cast<uint8_t>(number - 11);
    return extended(pick({static_cast<uint8_t>(133 + n), static_cast<uint8_t>(135 + n),
                          static_cast<uint8_t>(137 + n), static_cast<uint8_t>(139 + n)},
                         modifier));
  }
  return std::nullopt;
}

Decoded decode_key(std::string_view input, bool quiet, Source source) {
  if (input.empty()) return need_more();
  const auto first = static_cast<unsigned char>(input[0]);
  if (first == kEsc) return decode_escape(input, quiet);
  // Covers a pair that arrived together. A CR at the end of the input is reported at once, and
  // KeyDecoder::next() drops a line feed that follows later.
  if (first == 13 && input.size() > 1 && input[1] == 10) return key(kEnter, 2);  // CR LF
  if (first < 0x80) return key(plain_key(first, source), 1);
  return decode_utf8_key(input, quiet);
}

// Returns the first key in the pending bytes, passing over sequences without one. With `quiet` set
// the decoder never asks for more, so an empty result then means that nothing is pending.
std::optional<KeyEvent> KeyDecoder::next(bool quiet) {
  while (!pending_.empty()) {
    // The flag outlives the call, so the pair is recognised even when its halves arrive in
    // separate reads.
    if (after_lone_cr_ && pending_[0] == 10) pending_.erase(0, 1);  // the CR's own LF
    after_lone_cr_ = false;
    if (pending_.empty()) break;
    const Decoded d = decode_key(pending_, quiet, source_);
    if (d.status == Decoded::Status::kNeedMore) return std::nullopt;
    // Must be worked out before the erase, as it looks at the first pending byte. Length 1 tells a
    // lone CR from a CR LF already taken as one key.
    after_lone_cr_ = d.status == Decoded::Status::kKey && d.length == 1 && pending_[0] == 13;
    pending_.erase(0, d.length);
    if (d.status == Decoded::Status::kKey) return d.key;
  }
  return std::nullopt;
}

}  // namespace zelmor::keys
