// In-process export runs: a container built from stored entries in a
// subdirectory of a private temporary directory, which is the current
// directory and so receives the exported files. The run's end is caught and
// its code kept, as the exit procedure would see it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/console/backend_headless.h"
#include "platform/console/console.h"
#include "platform/files/dos_time.h"
#include "platform/process/fault.h"
#include "store/container.h"
#include "support/container_builder.h"
#include "support/ends_run.h"
#include "support/test_support.h"
#include "transfer/export.h"

namespace zelmor::test {

// The scripted terminal, with a hook run when the export polls the keyboard
// (after an entry's room is reserved in its temporary output, before anything
// is said of it): the
// place where a test lets "another program" change the disk.
class PollingTerminal : public HeadlessTerminal {
 public:
  std::function<void()> on_poll;
  bool key_waiting() override {
    if (on_poll) on_poll();
    return HeadlessTerminal::key_waiting();
  }
};

inline const int32_t kStoredTime = PackTime({1999, 12, 31, 23, 58, 30});

// One stored file; `raw_name` goes into the record exactly as given.
struct Stored {
  std::string raw_name;
  Bytes data;
  int32_t time = kStoredTime;
};

inline Stored stored(const std::string& name, Bytes data, int32_t time = 0) {
  Stored s{padded_name(name), std::move(data)};
  if (time != 0) s.time = time;
  return s;
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override { fault::reset(); }
  void TearDown() override { fault::reset(); }

  // Writes the container (entries in import order) and reads it as
  // start-up would.
  void store(const std::vector<Stored>& entries) {
    std::vector<StoredEntry> built;
    for (const Stored& s : entries) {
      StoredEntry e;
      e.name = s.raw_name;
      e.data = s.data;
      e.time = s.time;
      built.push_back(e);
    }
    std::filesystem::create_directory(dir.file("box"));
    write_bytes(container_path(), build_container(fake_image(), built).bytes);
    bind(container_path());
  }

  // The run's container object for `path`, read from disk.
  void bind(const std::string& path) {
    lib.emplace(path, static_cast<int64_t>(fake_image().size()));
    lib->read_or_end_run();
  }

  std::string container_path() const { return dir.file("box/LIB.EXE"); }

  // Runs the export; success when it returned, failure when it ended the
  // run (ended_with then holds the code it ended with).
  ::testing::AssertionResult run(int start_file, int end_file) {
    std::optional<int16_t> code;
    end_reason.clear();
    try {
      export_entries(console, *lib, static_cast<int16_t>(start_file),
                     static_cast<int16_t>(end_file));
    } catch (const RunEnded& ended) {
      code = ended.code.value_or(0);
      end_reason = ended.reason;
    }
    ended_with = code.value_or(0);
    if (!code) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "run ended with code " << ended_with;
  }

  // Complete lines written (the unfinished last one left out when empty).
  std::vector<std::string> lines() const {
    std::vector<std::string> all = terminal.lines();
    if (!all.empty() && all.back().empty()) all.pop_back();
    return all;
  }

  // Names in the current directory, the container's folder left out.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path())) {
      const std::string name = e.path().filename().string();
      if (name != "box") names.insert(name);
    }
    return names;
  }

  static std::time_t mtime(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
  }

  // The file holds exactly the entry's bytes and carries its date and time.
  void expect_exported(const std::string& name, const Stored& s) const {
    EXPECT_EQ(read_bytes(name), s.data) << name;
    EXPECT_EQ(mtime(name), unix_from_dos_time(s.time)) << name;
  }

  TempDir dir;
  PollingTerminal terminal;
  Console console{terminal};
  std::optional<Container> lib;
  int16_t ended_with = 0;  // the code the last run ended with
  std::string end_reason;  // and the reason line it gave ("PATH: reason")
};

}  // namespace zelmor::test
