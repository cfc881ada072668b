// Turns the bytes a terminal sends into DOS key events: plain characters as
// their code page 437 byte, keys without a character as keys::extended(scan)
// with the PC scan code. Pure: no I/O, no clocks. A reader says when its input
// has gone quiet (a pause or end of input); only then is a prefix that could
// still grow decided, which is how a lone Escape is told from a sequence.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/keys.h"

namespace zelmor::keys {

// Where the bytes come from. On a terminal only the Enter key (13) is Enter
// and 10 is Ctrl-J, a key of its own; in text from a pipe or a file a line
// end (10) reads as Enter too.
enum class Source { kText, kTerminal };

struct Decoded {
  enum class Status {
    kKey,       // `key` decoded from the first `length` bytes
    kSkip,      // the first `length` bytes make no DOS key (an unknown sequence)
    kNeedMore,  // a prefix that more bytes may complete
  };
  Status status;
  KeyEvent key;
  size_t length;
};

// Decodes the first key of `input`. With `quiet` set no more bytes are coming
// soon, so the result is never kNeedMore unless `input` is empty. CR LF is
// one Enter.
Decoded decode_key(std::string_view input, bool quiet, Source source = Source::kText);

// A single byte typed without a prefix: 127 and 8 are Backspace, 13 Enter
// (and 10 in text), 0 is Ctrl-@ (extended 3); everything else is itself.
KeyEvent plain_key(unsigned char byte, Source source = Source::kText);

// The key for Escape followed by `byte` (Alt held): letters, digits and the
// punctuation the PC keyboard has Alt codes for. Empty for anything else.
std::optional<KeyEvent> alt_key(unsigned char byte);

// Keys without a character, with the xterm modifier number (1 none, 2 Shift,
// 3 Alt, 5 Ctrl, combinations above). Ctrl wins over Alt, Alt over Shift.
enum class Named {
  kUpArrow,
  kDownArrow,
  kLeftArrow,
  kRightArrow,
  kHomeKey,
  kEndKey,
  kPageUp,
  kPageDown,
  kInsertKey,
  kDeleteKey
};
KeyEvent named_key(Named key, int modifier = 1);
// Function keys F1..F12; empty outside that range.
std::optional<KeyEvent> function_key(int number, int modifier = 1);

// Holds bytes as they arrive and hands out keys in order. A CR LF is one
// Enter however the reads cut it: a LF right after a CR that was handed out
// alone is dropped.
// How long a lone Escape waits for the rest of a sequence.
constexpr int kEscapeDelayMs = 25;

class KeyDecoder {
 public:
  explicit KeyDecoder(Source source = Source::kText) : source_(source) {}
  void feed(std::string_view bytes) { pending_.append(bytes); }
  // The next key, or empty when the held bytes make none yet (with `quiet`
  // set, none at all: the held bytes are then used up).
  std::optional<KeyEvent> next(bool quiet);
  bool holds_bytes() const { return !pending_.empty(); }
  // Held bytes start with Escape: only a pause tells a lone Escape key from
  // the start of a sequence. Other held bytes (a cut UTF-8 character) simply
  // wait for the rest.
  bool holds_escape() const { return !pending_.empty() && pending_[0] == '\x1b'; }

 private:
  Source source_;
  std::string pending_;
  bool after_lone_cr_ = false;
};

}  // namespace zelmor::keys
