// Fuzzes the key decoder on arbitrary terminal input. The first byte says
// where the rest is cut into pieces, as separate reads would deliver it; the
// pieces must give the same keys as the whole input at once, and as the whole
// input decoded after a pause. Every key must be one the program can read: a
// character 1..255, or an extended key with a scan code. Decoding key by key
// always makes progress, stays inside its input, and lets a pause decide only
// what could still grow at the input's end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/console/key_decoder.h"

namespace {

using zelmor::keys::Decoded;
using zelmor::keys::KeyDecoder;
using zelmor::keys::KeyEvent;
using Status = Decoded::Status;

void require(bool holds) {
  if (!holds) std::abort();
}

bool readable(KeyEvent k) {
  if (k >= 1 && k <= 0xFF) return true;
  return (k & ~0xFF) == zelmor::keys::kExtendedFlag && (k & 0xFF) != 0;
}

// Each call sees input ending where the fuzzer's buffer ends, so reading past
// it is an overflow the sanitizer reports.
void check_key_by_key(std::string_view input) {
  while (!input.empty()) {
    const Decoded waiting = zelmor::keys::decode_key(input, false);
    const Decoded quiet = zelmor::keys::decode_key(input, true);
    require(quiet.status != Status::kNeedMore);
    require(quiet.length >= 1 && quiet.length <= input.size());
    if (quiet.status == Status::kKey) require(readable(quiet.key));
    if (waiting.status != Status::kNeedMore) {
      require(waiting.status == quiet.status && waiting.length == quiet.length);
      require(waiting.status != Status::kKey || waiting.key == quiet.key);
    }
    input.remove_prefix(quiet.length);
  }
}

void take(KeyDecoder& decoder, bool quiet, std::vector<KeyEvent>& keys) {
  while (const auto k = decoder.next(quiet)) keys.push_back(*k);
}

std::vector<KeyEvent> after_a_pause(std::string_view input) {
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  decoder.feed(input);
  take(decoder, true, keys);
  require(!decoder.holds_bytes());
  return keys;
}

// A CR that ends a piece is Enter at once (an Enter typed alone must not wait
// for a line feed that never comes), so a cut never falls inside CR LF.
bool may_cut_after(std::string_view input, size_t i) {
  return !(input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n');
}

std::vector<KeyEvent> in_pieces(std::string_view input, uint8_t cuts) {
  KeyDecoder decoder;
  std::vector<KeyEvent> keys;
  size_t start = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    const bool cut = ((cuts >> (i % 8)) & 1) != 0 && may_cut_after(input, i);
    if (!cut && i + 1 < input.size()) continue;
    decoder.feed(input.substr(start, i + 1 - start));
    start = i + 1;
    take(decoder, false, keys);
  }
  take(decoder, true, keys);
  require(!decoder.holds_bytes());
  for (KeyEvent k : keys) require(readable(k));
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t cuts = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  check_key_by_key(input);
  const std::vector<KeyEvent> pieces = in_pieces(input, cuts);
  require(pieces == in_pieces(input, 0));
  require(pieces == after_a_pause(input));
  return 0;
}
