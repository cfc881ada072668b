// Fuzzes the viewer: random stored bytes (cycled out to any length up to
// three blocks, optionally behind a filler that takes no room), read from
// memory with bytes before and after them; sizes around the true one,
// marked pages, screen kind and key sequences, on the headless console.
// The text may be made UTF-8: a byte-order mark in front, and the pattern's
// bytes from 128 up written as the UTF-8 of their code page 437 characters,
// so that characters of two and three bytes meet the block boundary; F3
// switches encodings while paging; the reader's other keys, page prompts and
// searches (typed, or one the viewing opens with) run over the same texts. Any
// crash, sanitizer report or endless loop (the headless terminal throws
// when a screen keeps waiting past its script) is a finding.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/backend_headless.h"
#include "platform/console/cp437.h"
#include "platform/console/keys.h"
#include "text/memory_text_source.h"
#include "viewer/display_file.h"

namespace {

using zelmor::keys::KeyEvent;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t u16() { return byte() | static_cast<uint32_t>(byte()) << 8; }
  uint32_t u24() { return u16() | static_cast<uint32_t>(byte()) << 16; }
  std::vector<uint8_t> rest() { return {data_ + pos_, data_ + size_}; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

KeyEvent key_for(uint8_t b) {
  static const KeyEvent table[] = {
      zelmor::keys::extended(zelmor::keys::kPgDn),
      zelmor::keys::extended(zelmor::keys::kPgDn),
      zelmor::keys::extended(zelmor::keys::kPgDn),
      zelmor::keys::extended(zelmor::keys::kPgUp),
      zelmor::keys::extended(zelmor::keys::kPgUp),
      zelmor::keys::extended(zelmor::keys::kF1),
      zelmor::keys::extended(zelmor::keys::kF2),
      zelmor::keys::kEnter,
      'a',
      zelmor::keys::extended(72),
      zelmor::keys::extended(zelmor::keys::kF3),
      ' ',
      'b',
      'g',
      'G',
      zelmor::keys::extended(zelmor::keys::kHome),
      zelmor::keys::extended(zelmor::keys::kEnd),
      zelmor::keys::extended(zelmor::keys::kDown),
      ':',
      '1',
      '7',
      '/',
      'n',
      'N',
      'e',
      zelmor::keys::kBackspace,
  };
  if (b == 255) return zelmor::keys::kEscape;
  if (b == 254) return zelmor::keys::extended(zelmor::keys::kAltX);
  if (b == 253) return 'q';
  if (b == 252) return zelmor::keys::kCtrlC;
  return table[b % (sizeof table / sizeof table[0])];
}

std::vector<uint8_t> as_utf8(const std::vector<uint8_t>& cp437_bytes) {
  std::string text;
  for (uint8_t b : cp437_bytes) {
    if (b < 0x80) {
      text += static_cast<char>(b);
    } else {
      zelmor::cp437::append_utf8(text, zelmor::cp437::to_unicode(b));
    }
  }
  return {text.begin(), text.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t flags = in.byte();
  // Marked pages stay below 300 (beyond the end of most inputs all the
  // same); longer silent runs only cost time.
  const auto marked_page = static_cast<uint16_t>(in.u16() % 300);
  const uint8_t lead = in.byte();
  const uint32_t length = in.u24() % (3 * zelmor::kBlockSize + 7);
  const auto size_delta = static_cast<int8_t>(in.byte());
  const auto start_delta = static_cast<int8_t>(in.byte());
  const uint8_t junk_after = in.byte();
  const uint8_t text_form = in.byte();
  const uint8_t key_count = in.byte();
  std::vector<KeyEvent> script;
  for (int i = 0; i < key_count; ++i) script.push_back(key_for(in.byte()));
  std::vector<uint8_t> pattern = in.rest();
  // A viewing opened on a search: the pattern's first bytes, a few letters.
  std::string initial_search;
  if (text_form & 4) {
    for (size_t i = 0; i < pattern.size() && i < (text_form >> 4); ++i) {
      initial_search += static_cast<char>(pattern[i] < 32 ? 'e' : pattern[i]);
    }
  }
  if (text_form & 2) pattern = as_utf8(pattern);
  if (pattern.empty()) pattern.push_back('\n');

  // Optionally bytes that take no room fill block 1 up to a little before
  // its end, so that a few keys reach the block boundary.
  std::vector<uint8_t> stored(length);
  const uint32_t filler = flags & 64 ? zelmor::kBlockSize - lead * 8u : 0;
  for (uint32_t i = 0; i < length; ++i) {
    stored[i] = i < filler ? (flags & 128 ? 13 : 28) : pattern[i % pattern.size()];
  }
  if (text_form & 1) {
    static constexpr uint8_t kBom[] = {0xEF, 0xBB, 0xBF};
    std::copy_n(kBom, std::min<size_t>(3, stored.size()), stored.begin());
  }

  // The source may begin a little before or after the stored bytes, and
  // other bytes follow them, as the next stored file would.
  std::vector<uint8_t> source_bytes;
  size_t skip = 0;
  if (flags & 4) {
    if (start_delta < 0) source_bytes.assign(static_cast<size_t>(-start_delta), 'P');
    if (start_delta > 0) skip = static_cast<size_t>(start_delta);
  }
  source_bytes.insert(source_bytes.end(), stored.begin() + std::min(skip, stored.size()),
                      stored.end());
  source_bytes.insert(source_bytes.end(), junk_after, 'J');
  zelmor::MemoryTextSource source(std::move(source_bytes));

  zelmor::HeadlessTerminal terminal(flags & 1 ? 7 : 3);
  for (KeyEvent k : script) terminal.type({k});
  zelmor::Console console(terminal);
  std::vector<uint8_t> buffer(zelmor::kBlockSize);

  int32_t textfile_size = static_cast<int32_t>(length);
  if (flags & 2) textfile_size += size_delta;
  const zelmor::ViewResult result =
      zelmor::display_file(zelmor::ViewRequest{.console = console,
                                               .source = source,
                                               .buffer = buffer,
                                               .file_name = "F.TXT",
                                               .textfile_size = textfile_size,
                                               .cursor_change = (flags & 8) != 0,
                                               .page_numbers_wanted = (flags & 16) != 0,
                                               .foreground = static_cast<uint8_t>(flags >> 3),
                                               .background = static_cast<uint8_t>(flags >> 5),
                                               .marked_page = marked_page,
                                               .initial_search = initial_search});
  // One Escape leaves; a prompt still open when the keys ran out takes one
  // more to close.
  if (result.dos_error == 0 && (flags & 6) == 0 && terminal.escapes_after_script() > 2) {
    std::abort();
  }
  return 0;
}
