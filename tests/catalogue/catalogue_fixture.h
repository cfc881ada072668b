// A catalogue run in a private directory: a container LIB.EXE made of a
// stand-in program image, a record of the given entries and their stored
// bytes, a recording headless console, and the container and command line
// as start-up leaves them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/show_catalogue.h"
#include "platform/console/console.h"
#include "store/container.h"
#include "store/copy_buffer.h"
#include "store/record.h"
#include "support/container_builder.h"
#include "support/ends_run.h"
#include "support/recording_terminal.h"
#include "support/test_support.h"

namespace zelmor::test {

struct Entry {
  std::string name;  // stored as given, padded with spaces to 12 characters
  int32_t size = 10;
  int32_t time = 0;
  std::string description;
  uint8_t text_colour = 15;
  uint8_t background_colour = 0;
  uint16_t marked_page = 1;
  // The bytes stored for it, when they are not `size` (a size that is shown
  // only, or a damaged record).
  std::optional<int32_t> stored_bytes;
  // The recorded offset, when it is not where the bytes lie (a damaged record).
  std::optional<int32_t> offset;
};

// Entries F01.TXT, F02.TXT, ... with sizes 100, 200, ...
std::vector<Entry> numbered_entries(int n);

class CatalogueFixture {
 public:
  explicit CatalogueFixture(int video_mode = 3) : terminal(video_mode) { buffer.allocate(); }
  ~CatalogueFixture();
  CatalogueFixture(const CatalogueFixture&) = delete;
  CatalogueFixture& operator=(const CatalogueFixture&) = delete;

  // Writes the container and reads it as start-up would. params are the
  // command-line parameters after the program's path.
  void store(const std::vector<Entry>& entries, const std::vector<std::string>& params = {});
  // Runs the catalogue until it is left or ends the run; the code the run
  // ends with. Inline, so that only the tests that run the whole screen link
  // the viewer and the export.
  int16_t run_catalogue() {
    ended_with =
        catalogue_end_code([&] { return show_catalogue(console, *container, buffer, request); },
                           catalogue_pending_code(*container));
    return ended_with;
  }
  // The record as it stands in the container file now.
  file_record_type record_on_disk() const;
  // Makes the next record write fail (the run ends with 2, nothing
  // written), which shows whether a write was attempted.
  void fail_record_writes() const;

  const ScreenType& screen() const { return console.total_screen(); }
  std::string row(int r, int from = 1, int to = kScreenColumns) const {
    return screen_text(screen(), r, from, to);
  }
  uint8_t attr(int column, int r) const { return screen()[r - 1][column - 1].attribute; }

  TempDir dir;
  RecordingTerminal terminal;
  Console console{terminal};
  CopyBuffer buffer;
  CatalogueRequest request;
  std::optional<Container> container;
  int16_t ended_with = 0;  // the code the last run ended with
  Bytes data;              // the stored bytes, in entry order
  size_t image_size = 4096;
};

}  // namespace zelmor::test
