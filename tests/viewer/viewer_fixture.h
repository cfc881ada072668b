// Fixture of the viewer tests: the text to show, held in memory or stored in
// a container in a private directory; a headless console whose every key
// wait keeps a copy of the screen; and the viewer's request and result.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/console/backend_headless.h"
#include "platform/console/cp437.h"
#include "platform/console/keys.h"
#include "platform/process/fault.h"
#include "store/record.h"
#include "support/container_builder.h"
#include "support/recording_terminal.h"
#include "support/test_support.h"
#include "text/container_text_source.h"
#include "text/memory_text_source.h"
#include "viewer/display_file.h"

namespace zelmor::test {

constexpr keys::KeyEvent kPgDn = keys::extended(keys::kPgDn);
constexpr keys::KeyEvent kPgUp = keys::extended(keys::kPgUp);
constexpr keys::KeyEvent kF1 = keys::extended(keys::kF1);
constexpr keys::KeyEvent kF2 = keys::extended(keys::kF2);
constexpr keys::KeyEvent kF3 = keys::extended(keys::kF3);
constexpr keys::KeyEvent kAltX = keys::extended(keys::kAltX);

// A row of the screen without its trailing blanks.
inline std::string row_text(const ScreenType& screen, int screen_row) {
  std::string text = screen_text(screen, screen_row);
  return std::string(ascii::trim_right(text));
}

// Text rows 1..22 (screen rows 3..24), trailing blanks cut; trailing empty
// rows dropped.
inline std::vector<std::string> text_rows(const ScreenType& screen) {
  std::vector<std::string> rows;
  for (int r = 3; r <= 24; ++r) rows.push_back(row_text(screen, r));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// A row as the characters it shows, in UTF-8: a cell's code point, else its
// code page 437 glyph; the right half of a wide character adds nothing.
// Trailing blanks cut.
inline std::string row_chars(const ScreenType& screen, int screen_row) {
  std::string text;
  for (const screen_cell_record& cell : screen[screen_row - 1]) {
    if (cell.span == 0) continue;
    cp437::append_utf8(text, cell.unicode != 0 ? cell.unicode : cp437::glyph(cell.cp437));
  }
  return std::string(ascii::trim_right(text));
}

// Text rows 1..22 as characters; trailing empty rows dropped.
inline std::vector<std::string> text_chars(const ScreenType& screen) {
  std::vector<std::string> rows;
  for (int r = 3; r <= 24; ++r) rows.push_back(row_chars(screen, r));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

inline std::string page_label(const ScreenType& screen) {
  std::string text = screen_text(screen, 2, 70);
  return std::string(ascii::trim_right(text));
}

inline Bytes repeat(uint8_t b, size_t n) {
  return Bytes(n, b);
}
inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Bytes operator+(Bytes a, const std::string& b) {
  return a + text_bytes(b);
}

class ViewerTest : public ::testing::Test {
 protected:
  ~ViewerTest() override { fault::reset(); }

  // The viewer is to show `text`, read from memory.
  void store(const Bytes& text) {
    in_container = false;
    memory_text = text;
    size = static_cast<int32_t>(text.size());
  }

  // Stores the files one after another in a container; the viewer is to
  // show file `viewed`, read from the container file.
  void store(const std::vector<Bytes>& files, size_t viewed = 0) {
    std::vector<StoredEntry> entries;
    for (size_t k = 0; k < files.size(); ++k) {
      entries.push_back(stored_entry("F" + std::to_string(k + 1) + ".TXT", files[k]));
    }
    const BuiltContainer built = build_container(fake_image(), entries);
    viewed_entry = static_cast<int>(viewed) + 1;
    write_bytes(container_path(), built.bytes);
    in_container = true;
    image_size = static_cast<int64_t>(fake_image().size());
    container_size = static_cast<int64_t>(built.bytes.size());
    read_library();
  }
  // Changes the viewed entry in the record on disk (a damaged record) and
  // reads the library again.
  void edit_viewed_entry(const std::function<void(Entry&)>& edit) {
    edit_record(container_path(), static_cast<size_t>(image_size),
                [&](file_record_type& record) { edit(record[viewed_entry]); });
    read_library();
  }
  // Read before a test arms its faults, as a run reads it before viewing.
  void read_library() {
    library.emplace(container_path(), image_size);
    library->read_or_end_run();
    size = library->entry(viewed_entry).size;
  }
  void store_in_container(const Bytes& text) { store(std::vector<Bytes>{text}); }

  void view(bool cursor_change = false, bool page_numbers_wanted = true) {
    MemoryTextSource memory(memory_text);
    std::optional<ContainerTextSource> container;
    if (in_container) container.emplace(*library, viewed_entry);
    TextSource& source = in_container ? static_cast<TextSource&>(*container) : memory;
    const ViewResult result = display_file(ViewRequest{.console = console,
                                                       .source = source,
                                                       .buffer = buffer,
                                                       .file_name = "F1.TXT",
                                                       .textfile_size = size,
                                                       .cursor_change = cursor_change,
                                                       .page_numbers_wanted = page_numbers_wanted,
                                                       .foreground = fore,
                                                       .background = back,
                                                       .marked_page = marked_page,
                                                       .initial_search = initial_search,
                                                       .encoding = chosen_encoding});
    kept_encoding = result.encoding;
    left_at = result.left_at;
    fore = result.foreground;
    back = result.background;
    marked_page = result.marked_page;
    dos_error = result.dos_error;
  }

  std::string container_path() const { return dir.file("LIB.EXE"); }
  const ScreenType& shot(size_t i) const { return term.screens.at(i); }
  std::vector<std::string> page_rows(size_t i) const { return text_rows(shot(i)); }
  std::vector<std::string> page_chars(size_t i) const { return text_chars(shot(i)); }

  TempDir dir;
  RecordingTerminal term;
  Console console{term};
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kBlockSize);
  bool in_container = false;
  Bytes memory_text;
  int64_t image_size = 0;
  int64_t container_size = 0;
  std::optional<LibraryReader> library;
  int32_t size = 0;
  int viewed_entry = 1;  // the entry shown from the container
  uint8_t fore = kYellow;
  uint8_t back = kBlue;
  uint16_t marked_page = 1;
  std::string initial_search;
  std::optional<TextEncoding> chosen_encoding;  // with F3, at an earlier viewing
  std::optional<TextEncoding> kept_encoding;    // as the viewing left it
  int64_t left_at = -1;
  int16_t dos_error = -1;
};

}  // namespace zelmor::test
