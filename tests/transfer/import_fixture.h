// In-process import runs against a container in a private directory. The
// container is read back byte for byte after each run: every check goes
// through the stored record and the offset-from-end rule, never through the
// run's memory.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/console/backend_headless.h"
#include "platform/console/console.h"
#include "platform/process/fault.h"
#include "platform/process/run_end.h"
#include "store/container.h"
#include "store/copy_buffer.h"  // kBlockSize, the unit the import copies in
#include "store/record.h"
#include "support/container_builder.h"
#include "support/ends_run.h"
#include "support/test_support.h"
#include "transfer/import.h"
#include "transfer/import_request.h"

namespace zelmor::test {

struct StoredFile {
  std::string name;  // as stored, before padding
  Bytes bytes;
};

// A container image followed by a record listing `files` in order (the
// first imported first), with the data behind it laid out as the import
// would have appended it: with no files the blank container, else a library
// as this version writes it (header and extension ahead of the texts).
inline Bytes library(const Bytes& image, const std::vector<StoredFile>& files) {
  std::vector<StoredEntry> entries;
  for (const StoredFile& f : files) {
    StoredEntry e;
    e.name = padded_name(f.name);
    e.data = f.bytes;
    e.time = 0x12345678;
    entries.push_back(e);
  }
  if (entries.empty()) return build_container(image, entries).bytes;
  return build_library(image, entries).bytes;
}

class ImportRun : public ::testing::Test {
 protected:
  TempDir dir;
  HeadlessTerminal terminal;
  Console console{terminal};
  Bytes image = fake_image();
  std::string container;           // its path
  std::optional<Container> bound;  // the run's container object, once made
  bool ended = false;
  std::string end_reason;  // the reason line of the run's end ("PATH: reason")

  void SetUp() override {
    fault::reset();
    container = dir.file("zelmor");
    make_container_with({});
  }
  void TearDown() override { fault::reset(); }

  void make_container_with(const std::vector<StoredFile>& files) {
    write_bytes(container, library(image, files));
  }

  // A source file under the test directory, with a known modification time.
  void put(const std::string& path, const Bytes& bytes, time_t mtime = 1700000000) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) mkdir(dir.file(path.substr(0, slash)).c_str(), 0777);
    write_bytes(dir.file(path), bytes);
    const struct utimbuf times { mtime, mtime };
    utime(dir.file(path).c_str(), &times);
  }

  // The container object for the current path, made when there is none yet.
  Container& the_container() {
    if (!bound || bound->path() != container) {
      bound.emplace(container, static_cast<int64_t>(image.size()));
    }
    return *bound;
  }

  // One run of import_files with these parameters, as the shell hands them over;
  // the code the run ends with.
  int16_t import(const std::vector<std::string>& params) {
    ExitCode pending = ExitCode::kNone;
    std::optional<int16_t> code;
    end_reason.clear();
    try {
      import_files(console, the_container(), params, pending);
    } catch (const RunEnded& run_ended) {
      code = run_ended.code.value_or(code_value(pending));
      end_reason = run_ended.reason;
    }
    ended = code.has_value();
    return code.value_or(code_value(pending));
  }

  Bytes bytes() const { return read_bytes(container); }

  file_record_type record() const {
    const Bytes all = bytes();
    RecordBytes raw{};
    std::memcpy(raw.data(), all.data() + image.size(), kRecordSize);
    return decode_record(raw);
  }

  // Entry k's bytes, found by the offset-from-end rule.
  Bytes stored(int k) const {
    const Bytes all = bytes();
    const file_record_type r = record();
    const int64_t start = static_cast<int64_t>(all.size()) - r[k].offset;
    if (start < static_cast<int64_t>(image.size() + kRecordSize) || r[k].size < 0 ||
        start + r[k].size > static_cast<int64_t>(all.size())) {
      return {};
    }
    return Bytes(all.begin() + start, all.begin() + start + r[k].size);
  }

  // The container lists exactly `files`, each reading back byte for byte.
  void expect_entries(const std::vector<StoredFile>& files) const {
    const file_record_type r = record();
    ASSERT_EQ(count_files(r), static_cast<int16_t>(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
      const int k = static_cast<int>(i) + 1;
      SCOPED_TRACE("entry " + std::to_string(k) + " " + files[i].name);
      EXPECT_EQ(r[k].name.str(), padded_name(files[i].name));
      EXPECT_EQ(r[k].size, static_cast<int32_t>(files[i].bytes.size()));
      EXPECT_EQ(stored(k), files[i].bytes);
    }
  }

  const std::vector<std::string>& lines() const { return terminal.lines(); }
  bool printed(const std::string& line) const {
    return std::find(lines().begin(), lines().end(), line) != lines().end();
  }
};

}  // namespace zelmor::test
