// Fixture of the viewer tests: a container in a private directory holding the
// stored files given, a headless console whose every key wait keeps a copy
// of the screen, and the viewer's in-and-out arguments.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend_headless.h"
#include "platform/fault.h"
#include "platform/keys.h"
#include "store/copy_buffer.h"
#include "support/test_support.h"
#include "viewer/display_file.h"

namespace zelmor::test {

constexpr keys::KeyEvent kPgDn = keys::extended(keys::kPgDn);
constexpr keys::KeyEvent kPgUp = keys::extended(keys::kPgUp);
constexpr keys::KeyEvent kF1 = keys::extended(keys::kF1);
constexpr keys::KeyEvent kF2 = keys::extended(keys::kF2);
constexpr keys::KeyEvent kAltX = keys::extended(keys::kAltX);

// Keeps the screen as it stood at every key wait.
class SnapshotTerminal : public HeadlessTerminal {
 public:
  using HeadlessTerminal::HeadlessTerminal;
  void present(const ScreenType& screen, const CursorState& cursor) override {
    shots.push_back(screen);
    cursors.push_back(cursor);
    HeadlessTerminal::present(screen, cursor);
  }
  std::vector<ScreenType> shots;
  std::vector<CursorState> cursors;
};

// A row of the screen without its trailing blanks.
inline std::string row_text(const ScreenType& screen, int screen_row) {
  std::string text = screen_text(screen, screen_row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Text rows 1..22 (screen rows 3..24), trailing blanks cut; trailing empty
// rows dropped.
inline std::vector<std::string> text_rows(const ScreenType& screen) {
  std::vector<std::string> rows;
  for (int r = 3; r <= 24; ++r) rows.push_back(row_text(screen, r));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

inline std::string page_label(const ScreenType& screen) {
  std::string text = screen_text(screen, 2, 70);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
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

// What a viewing is given of the run: the copy buffer (empty: none could be
// allocated) and where the container and its record lie.
struct ViewerInputs {
  std::vector<uint8_t> buffer;
  std::string exe_name;
  int64_t magic_production_exe_size = 0;
  int64_t container_size = 0;
  uint8_t* buf() { return buffer.size() >= kBufferSize ? buffer.data() : nullptr; }
};

// One viewing of the stored file at `offset`, as the catalogue starts it.
inline void view_file(Console& console, ViewerInputs& ctx, int32_t size, int32_t offset,
                      bool cursor_change, bool page_numbers_wanted, uint8_t& fore, uint8_t& back,
                      int16_t& format, int16_t& dos_error) {
  display_file(console, ctx.buf(), ctx.magic_production_exe_size, ctx.container_size, "F1.TXT",
               ctx.exe_name, size, offset, cursor_change, page_numbers_wanted, fore, back, format,
               dos_error);
}

class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest() { ctx.buffer.assign(kBufferSize, 0); }
  ~ViewerTest() override { fault::reset(); }

  // Stores the files one after another; the viewer is to show file `viewed`.
  void store(const std::vector<Bytes>& files, size_t viewed = 0) {
    file_record_type record = blank_record();
    Bytes data;
    for (const Bytes& f : files) data = data + f;
    int64_t after = static_cast<int64_t>(data.size());
    for (size_t k = 0; k < files.size(); ++k) {
      const int i = static_cast<int>(k) + 1;
      record[i].name.assign("F" + std::to_string(i) + ".TXT");
      record[i].size = static_cast<int32_t>(files[k].size());
      record[i].offset = static_cast<int32_t>(after);
      if (k == viewed) {
        size = record[i].size;
        offset = record[i].offset;
      }
      after -= static_cast<int64_t>(files[k].size());
    }
    const Bytes container = make_container(fake_image(), record, data);
    write_bytes(container_path(), container);
    ctx.exe_name = container_path();
    ctx.magic_production_exe_size = static_cast<int64_t>(fake_image().size());
    ctx.container_size = static_cast<int64_t>(container.size());
  }
  void store(const Bytes& text) { store(std::vector<Bytes>{text}); }

  void view(bool cursor_change = false, bool page_numbers_wanted = true) {
    view_file(console, ctx, size, offset, cursor_change, page_numbers_wanted, fore, back, format,
              dos_error);
  }

  std::string container_path() const { return dir.file("LIB.EXE"); }
  const ScreenType& shot(size_t i) const { return term.shots.at(i); }
  std::vector<std::string> page_rows(size_t i) const { return text_rows(shot(i)); }

  TempDir dir;
  SnapshotTerminal term;
  Console console{term};
  ViewerInputs ctx;
  int32_t size = 0;
  int32_t offset = 0;
  uint8_t fore = Yellow;
  uint8_t back = Blue;
  int16_t format = 1;
  int16_t dos_error = -1;
};

}  // namespace zelmor::test
