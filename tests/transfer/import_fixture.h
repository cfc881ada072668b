// In-process import runs against a container in a private directory. The
// container is read back byte for byte after each run: every check goes
// through the stored record and the offset-from-end rule, never through the
// run's memory.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend_headless.h"
#include "platform/console.h"
#include "platform/fault.h"
#include "platform/run_end.h"
#include "store/record.h"
#include "store/run_context.h"
#include "support/test_support.h"
#include "transfer/import.h"
#include "transfer/import_request.h"

namespace zelmor::test {

struct StoredFile {
  std::string name;  // as stored, before padding
  Bytes bytes;
};

// A record listing `files` in order (the first imported first), with the
// data behind it laid out as the import would have appended it.
inline std::pair<file_record_type, Bytes> library(const std::vector<StoredFile>& files) {
  file_record_type record = blank_record();
  Bytes data;
  for (const StoredFile& f : files) data.insert(data.end(), f.bytes.begin(), f.bytes.end());
  int64_t behind = static_cast<int64_t>(data.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    record.names[k].assign(padded_name(files[i].name));
    record.sizes[k] = static_cast<int32_t>(files[i].bytes.size());
    record.offsets[k] = static_cast<int32_t>(behind);
    record.times[k] = 0x12345678;
    behind -= static_cast<int64_t>(files[i].bytes.size());
  }
  return {record, data};
}

class ImportRun : public ::testing::Test {
 protected:
  TempDir dir;
  HeadlessTerminal terminal;
  Console console{terminal};
  RunContext ctx{console};
  Bytes image = fake_image();
  std::string container;
  bool ended = false;

  void SetUp() override {
    fault::reset();
    container = dir.file("zelmor");
    make_container_with({});
    ctx.buffer.resize(kBufferSize);
    ctx.magic_production_exe_size = static_cast<int64_t>(image.size());
    ctx.exe_name = container;
    ctx.thisfile.Assign(container);
  }
  void TearDown() override { fault::reset(); }

  void make_container_with(const std::vector<StoredFile>& files) {
    auto [record, data] = library(files);
    write_bytes(container, make_container(image, record, data));
  }

  // A source file under the test directory, with a known modification time.
  void put(const std::string& path, const Bytes& bytes, time_t mtime = 1700000000) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) mkdir(dir.file(path.substr(0, slash)).c_str(), 0777);
    write_bytes(dir.file(path), bytes);
    const struct utimbuf times { mtime, mtime };
    utime(dir.file(path).c_str(), &times);
  }

  // One run of makeit with these parameters, as the shell hands them over.
  int16_t import(const std::vector<std::string>& params) {
    ctx.params = params;
    ctx.param = params.front();
    std::transform(ctx.param.begin(), ctx.param.end(), ctx.param.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    ctx.current_request = params.front();
    ctx.request_directory = request_directory_of(params.front());
    ctx.err_msg = 0;
    ended = false;
    try {
      makeit(ctx);
    } catch (const RunEnded&) {
      ended = true;
    }
    ctx.thisfile.Assign(container);
    return ctx.err_msg;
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
    const int64_t start = static_cast<int64_t>(all.size()) - r.offsets[k];
    if (start < static_cast<int64_t>(image.size() + kRecordSize) || r.sizes[k] < 0 ||
        start + r.sizes[k] > static_cast<int64_t>(all.size())) {
      return {};
    }
    return Bytes(all.begin() + start, all.begin() + start + r.sizes[k]);
  }

  // The container lists exactly `files`, each reading back byte for byte.
  void expect_entries(const std::vector<StoredFile>& files) const {
    const file_record_type r = record();
    ASSERT_EQ(count_files(r), static_cast<int16_t>(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
      const int k = static_cast<int>(i) + 1;
      SCOPED_TRACE("entry " + std::to_string(k) + " " + files[i].name);
      EXPECT_EQ(r.names[k].str(), padded_name(files[i].name));
      EXPECT_EQ(r.sizes[k], static_cast<int32_t>(files[i].bytes.size()));
      EXPECT_EQ(stored(k), files[i].bytes);
    }
  }

  const std::vector<std::string>& lines() const { return terminal.lines(); }
  bool printed(const std::string& line) const {
    return std::find(lines().begin(), lines().end(), line) != lines().end();
  }
};

}  // namespace zelmor::test
