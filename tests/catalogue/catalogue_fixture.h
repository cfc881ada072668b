// A catalogue run in a private directory: a container LIB.EXE made of a
// stand-in program image, a record of the given entries and their stored
// bytes, a headless console, and a run context set up as start-up leaves it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalogue/showit.h"
#include "platform/backend_headless.h"
#include "platform/console.h"
#include "platform/run_end.h"
#include "store/record.h"
#include "store/run_context.h"
#include "support/test_support.h"

namespace zelmor::test {

struct Entry {
  std::string name;  // stored as given, padded with spaces to 12 characters
  int32_t size = 10;
  int32_t time = 0;
  std::string description;
  uint8_t fore = 15;
  uint8_t bkg = 0;
  int16_t format = 1;
};

// Entries F01.TXT, F02.TXT, ... with sizes 100, 200, ...
std::vector<Entry> numbered_entries(int n);

std::string padded_name(const std::string& name);

// Keeps a copy of the screen as shown at every wait for a key, and runs an
// action just before a given key (counted from 0) is read: another run
// changing the container while this one waits, for example.
class ScreenWatch : public HeadlessTerminal {
 public:
  using HeadlessTerminal::HeadlessTerminal;
  void present(const ScreenType& screen, const CursorState& cursor) override {
    HeadlessTerminal::present(screen, cursor);
    screens.push_back(screen);
    cursors.push_back(cursor);
  }
  keys::KeyEvent wait_key() override {
    if (auto it = before_key.find(keys_read); it != before_key.end()) it->second();
    ++keys_read;
    return HeadlessTerminal::wait_key();
  }
  std::vector<ScreenType> screens;
  std::vector<CursorState> cursors;
  std::map<size_t, std::function<void()>> before_key;
  size_t keys_read = 0;
};

class CatalogueFixture {
 public:
  explicit CatalogueFixture(int video_mode = 3) : terminal(video_mode) {}

  // Writes the container and sets the context as start-up would. params are
  // the command-line parameters after the program's path.
  void store(const std::vector<Entry>& entries, const std::vector<std::string>& params = {});
  // Runs the catalogue until it ends the run. Inline, so that only the
  // tests that run the whole screen link the viewer and the export.
  void run_showit() {
    try {
      showit(ctx);
    } catch (const RunEnded&) {
    }
  }
  // The record as it stands in the container file now.
  file_record_type record_on_disk() const;
  // Makes the container differ from what this run read, as another run
  // appending to it would: a record write then ends the run with 2 and
  // writes nothing, which shows whether a write was attempted.
  void change_container_behind_the_run() const;

  const ScreenType& screen() const { return console.total_screen(); }
  std::string row(int r, int from = 1, int to = kScreenColumns) const {
    return screen_text(screen(), r, from, to);
  }
  uint8_t attr(int column, int r) const { return screen()[r - 1][column - 1].Attrib; }

  TempDir dir;
  ScreenWatch terminal;
  Console console{terminal};
  RunContext ctx{console};
  Bytes data;  // the stored bytes, in entry order
  size_t image_size = 4096;
};

}  // namespace zelmor::test
