// In-process export runs: a container built from stored entries in a
// subdirectory of a private temporary directory, which is the current
// directory and so receives the exported files. The run's end is caught and
// its code kept, as the exit procedure would see it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/backend_headless.h"
#include "platform/console.h"
#include "platform/dos_time.h"
#include "platform/fault.h"
#include "store/run_context.h"
#include "support/test_support.h"
#include "transfer/export.h"

namespace zelmor::test {

// The scripted terminal, with a hook run when the export polls the keyboard
// (after an entry's disk-space probe, before its output is created): the
// place where a test lets "another program" change the disk.
class PollingTerminal : public HeadlessTerminal {
 public:
  std::function<void()> on_poll;
  bool key_waiting() override {
    if (on_poll) on_poll();
    return HeadlessTerminal::key_waiting();
  }
};

// One stored file; `raw_name` goes into the record exactly as given.
struct Stored {
  std::string raw_name;
  Bytes data;
  int32_t time = PackTime({1999, 12, 31, 23, 58, 30});
};

// A name as the import stores it: padded with spaces to 12 characters.
inline std::string padded(const std::string& name) {
  return name + std::string(name.size() < 12 ? 12 - name.size() : 0, ' ');
}

inline Stored stored(const std::string& name, Bytes data, int32_t time = 0) {
  Stored s{padded(name), std::move(data)};
  if (time != 0) s.time = time;
  return s;
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override { fault::reset(); }
  void TearDown() override { fault::reset(); }

  // Writes the container (entries in import order) and prepares the context.
  void store(const std::vector<Stored>& entries) {
    file_record_type record = blank_record();
    Bytes data;
    for (const Stored& s : entries) data.insert(data.end(), s.data.begin(), s.data.end());
    int64_t from_end = static_cast<int64_t>(data.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      const int k = static_cast<int>(i) + 1;
      record.names[k].assign(entries[i].raw_name);
      record.sizes[k] = static_cast<int32_t>(entries[i].data.size());
      record.offsets[k] = static_cast<int32_t>(from_end);
      record.times[k] = entries[i].time;
      from_end -= static_cast<int64_t>(entries[i].data.size());
    }
    std::filesystem::create_directory(dir.file("box"));
    const Bytes container = make_container(fake_image(), record, data);
    write_bytes(container_path(), container);
    ctx.exe_name = container_path();
    ctx.thisfile.Assign(ctx.exe_name);
    ctx.magic_production_exe_size = static_cast<int64_t>(fake_image().size());
    ctx.container_size = static_cast<int64_t>(container.size());
    ctx.file_record = record;
    ctx.no_files = count_files(record);
    ctx.buffer.resize(kBufferSize);
  }

  std::string container_path() const { return dir.file("box/LIB.EXE"); }

  // Runs the export; success when it returned, failure when it ended the run.
  ::testing::AssertionResult run(int start_file, int end_file) {
    try {
      exportit(ctx, static_cast<int16_t>(start_file), static_cast<int16_t>(end_file));
      return ::testing::AssertionSuccess();
    } catch (const RunEnded&) {
      return ::testing::AssertionFailure()
             << "run ended: err_msg " << ctx.err_msg << ", Iocode " << ctx.Iocode;
    }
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
  RunContext ctx{console};
};

}  // namespace zelmor::test
