// Fuzzes UTF-8 decoding and its meeting with code page 437. Walking through
// arbitrary bytes, every character taken must be the one shortest encoding of
// a Unicode scalar value, a rejected byte is taken alone, and only a lead with
// continuation bytes cut off by the end of input waits for more. The first
// three bytes also name a code point that must survive encoding and decoding,
// and whose code page 437 byte, if it has one, must map back to that byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/console/cp437.h"

namespace {

using zelmor::cp437::Utf8Char;
using Status = Utf8Char::Status;

void require(bool holds) {
  if (!holds) std::abort();
}

bool surrogate(char32_t ch) {
  return ch >= 0xD800 && ch <= 0xDFFF;
}
bool continuation(char c) {
  return (static_cast<uint8_t>(c) & 0xC0) == 0x80;
}

// `bytes` ends where the fuzzer's buffer ends, so reading past it is an
// overflow the sanitizer reports.
void check_walk(std::string_view bytes) {
  while (!bytes.empty()) {
    const Utf8Char c = zelmor::cp437::decode_utf8(bytes);
    if (c.status == Status::kIncomplete) {
      require(c.length == 0 && bytes.size() < 4);
      require(static_cast<uint8_t>(bytes[0]) >= 0xC2 && !continuation(bytes[0]));
      for (char b : bytes.substr(1)) require(continuation(b));
      return;
    }
    if (c.status == Status::kInvalid) {
      require(c.length == 1);
    } else {
      require(c.length >= 1 && c.length <= bytes.size());
      require(c.ch <= 0x10FFFF && !surrogate(c.ch));
      std::string shortest;
      zelmor::cp437::append_utf8(shortest, c.ch);
      require(shortest == bytes.substr(0, c.length));
    }
    bytes.remove_prefix(c.length);
  }
}

void check_code_point(char32_t ch) {
  std::string encoded;
  zelmor::cp437::append_utf8(encoded, ch);
  const Utf8Char back = zelmor::cp437::decode_utf8(encoded);
  require(back.status == Status::kOk && back.length == encoded.size());
  require(back.ch == (surrogate(ch) ? U'\uFFFD' : ch));
  if (const auto byte = zelmor::cp437::from_unicode(ch)) {
    require(zelmor::cp437::from_unicode(zelmor::cp437::to_unicode(*byte)) == byte);
  } else {
    require(zelmor::cp437::from_unicode_or_question(ch) == '?');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_walk(std::string_view(reinterpret_cast<const char*>(data), size));
  if (size >= 3) {
    const uint32_t value = static_cast<uint32_t>(data[0]) << 16 | data[1] << 8 | data[2];
    check_code_point(static_cast<char32_t>(value % 0x110000));
  }
  return 0;
}
