// Moving the record between the container and memory: where it is written,
// the codes of a failed write, and the catalogue's write that refuses to
// overwrite a container another run has changed.
#include "store/container.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/process/fault.h"
#include "support/container_builder.h"
#include "support/ends_run.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using test::Bytes;

class ContainerIo : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::optional<Container> lib;
  Bytes image = test::fake_image(2000);
  Bytes data = test::text_bytes("stored bytes");
  std::string path = dir.file("lib");

  void SetUp() override {
    test::write_bytes(
        path, test::build_container(image, {test::stored_entry("A.TXT       ", data)}).bytes);
    lib.emplace(path, static_cast<int64_t>(image.size()));
    lib->read();
  }
  void TearDown() override { fault::reset(); }

  // Runs f; the code it ended the run with, or -1 when it returned.
  template <typename F>
  int16_t ended(F f) {
    return test::end_code(f).value_or(-1);
  }

  RecordBytes record_in_file() {
    const Bytes bytes = test::read_bytes(path);
    RecordBytes record{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(image.size()), kRecordSize,
                record.begin());
    return record;
  }
};

TEST_F(ContainerIo, ReadTakesTheRecordWithTheContainersSize) {
  EXPECT_EQ(lib->no_files, 1);
  EXPECT_EQ(lib->size(), static_cast<int64_t>(image.size() + kRecordSize + data.size()));
  EXPECT_EQ(lib->data_start(1), static_cast<int64_t>(image.size() + kRecordSize));
  EXPECT_EQ(ended([&] { lib->read(); }), -1);
}

TEST_F(ContainerIo, WriteReplacesOnlyTheRecord) {
  lib->file_record[1].description.assign("notes");
  EXPECT_EQ(ended([&] { lib->write(); }), -1);
  const Bytes after = test::read_bytes(path);
  EXPECT_EQ(record_in_file(), encode_record(lib->file_record));
  EXPECT_TRUE(std::equal(image.begin(), image.end(), after.begin()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), after.end() - static_cast<long>(data.size())));
  EXPECT_FALSE(lib->file().is_open());
}

TEST_F(ContainerIo, FailedWritesEndWithTheirCodes) {
  struct Case {
    fault::Op op;
    int16_t io;
    int16_t code;
  };
  const Case cases[] = {
      {fault::Op::Open, 2, 1},    {fault::Op::Seek, 156, 2},  {fault::Op::Write, 101, 5},
      {fault::Op::Write, 162, 2}, {fault::Op::Close, 162, 2},
  };
  for (const auto& c : cases) {
    fault::reset();
    fault::fail_nth(c.op, 1, c.io);
    EXPECT_EQ(ended([&] { lib->write(); }), c.code) << static_cast<int>(c.op);
  }
  fault::reset();
  fault::short_write_nth(1, 100);
  EXPECT_EQ(ended([&] { lib->write(); }), 5);
}

TEST_F(ContainerIo, CatalogueWriteGoesThroughWhileTheContainerIsAsRead) {
  lib->file_record[1].description.assign("kept");
  EXPECT_EQ(ended([&] { lib->write_if_unchanged(); }), -1);
  EXPECT_EQ(record_in_file(), encode_record(lib->file_record));
  // A second write in the same run still finds the container as this run left it.
  lib->file_record[1].fore = 3;
  EXPECT_EQ(ended([&] { lib->write_if_unchanged(); }), -1);
  EXPECT_EQ(record_in_file(), encode_record(lib->file_record));
}

TEST_F(ContainerIo, CatalogueWriteRefusesAContainerAnotherRunChanged) {
  struct Change {
    const char* what;
    void (*apply)(const std::string& path, size_t record_at);
  };
  const Change changes[] = {
      {"appended",
       [](const std::string& p, size_t) {
         Bytes bytes = test::read_bytes(p);
         bytes.push_back('!');
         test::write_bytes(p, bytes);
       }},
      {"record rewritten",
       [](const std::string& p, size_t at) {
         Bytes bytes = test::read_bytes(p);
         bytes[at + 2100] = 4;  // a description's length
         test::write_bytes(p, bytes);
       }},
  };
  for (const auto& change : changes) {
    SetUp();
    change.apply(path, image.size());
    const Bytes before = test::read_bytes(path);
    lib->file_record[1].description.assign("stale");
    EXPECT_EQ(ended([&] { lib->write_if_unchanged(); }), 2) << change.what;
    EXPECT_EQ(test::read_bytes(path), before) << change.what;
  }
}

}  // namespace
}  // namespace zelmor
