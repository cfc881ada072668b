// Moving the record between the container and memory: where it is written,
// the codes of a failed write, and the catalogue's write that refuses to
// overwrite a container another run has changed.
#include "store/record_io.h"

#include <gtest/gtest.h>

#include "platform/backend_headless.h"
#include "platform/console.h"
#include "platform/fault.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using test::Bytes;

class RecordIo : public ::testing::Test {
 protected:
  test::TempDir dir;
  HeadlessTerminal terminal;
  Console console{terminal};
  RunContext ctx{console};
  Bytes image = test::fake_image(2000);
  Bytes data = test::text_bytes("stored bytes");
  std::string path = dir.file("lib");

  void SetUp() override {
    file_record_type record = blank_record();
    record.names[1].assign("A.TXT       ");
    record.sizes[1] = static_cast<int32_t>(data.size());
    record.offsets[1] = static_cast<int32_t>(data.size());
    test::write_bytes(path, test::make_container(image, record, data));
    ctx.params = {"x"};
    ctx.exe_name = path;
    ctx.thisfile.Assign(path);
    ctx.magic_production_exe_size = static_cast<int64_t>(image.size());
    read_file_Record(ctx);
  }
  void TearDown() override { fault::reset(); }

  // Runs f; the pending code when it ended the run, or -1 when it returned.
  template <typename F>
  int16_t ended(F f) {
    try {
      f();
    } catch (const RunEnded&) {
      return ctx.err_msg;
    }
    return -1;
  }

  RecordBytes record_in_file() {
    const Bytes bytes = test::read_bytes(path);
    RecordBytes record{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(image.size()), kRecordSize,
                record.begin());
    return record;
  }
};

TEST_F(RecordIo, ReadTakesTheRecordWithTheContainersSize) {
  EXPECT_EQ(ctx.no_files, 1);
  EXPECT_EQ(ctx.container_size, static_cast<int64_t>(image.size() + kRecordSize + data.size()));
  EXPECT_EQ(ctx.data_start(1), static_cast<int64_t>(image.size() + kRecordSize));
  EXPECT_EQ(ctx.err_msg, 0);
}

TEST_F(RecordIo, WriteReplacesOnlyTheRecord) {
  ctx.file_record.description[1].assign("notes");
  EXPECT_EQ(ended([&] { write_record(ctx); }), -1);
  const Bytes after = test::read_bytes(path);
  EXPECT_EQ(record_in_file(), encode_record(ctx.file_record));
  EXPECT_TRUE(std::equal(image.begin(), image.end(), after.begin()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), after.end() - static_cast<long>(data.size())));
  EXPECT_FALSE(ctx.thisfile.is_open());
}

TEST_F(RecordIo, FailedWritesEndWithTheirCodes) {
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
    EXPECT_EQ(ended([&] { write_record(ctx); }), c.code) << static_cast<int>(c.op);
  }
  fault::reset();
  fault::short_write_nth(1, 100);
  EXPECT_EQ(ended([&] { write_record(ctx); }), 5);
}

TEST_F(RecordIo, CatalogueWriteGoesThroughWhileTheContainerIsAsRead) {
  ctx.file_record.description[1].assign("kept");
  EXPECT_EQ(ended([&] { write_record_if_unchanged(ctx); }), -1);
  EXPECT_EQ(record_in_file(), encode_record(ctx.file_record));
  // A second write in the same run still finds the container as this run left it.
  ctx.file_record.fore[1] = 3;
  EXPECT_EQ(ended([&] { write_record_if_unchanged(ctx); }), -1);
  EXPECT_EQ(record_in_file(), encode_record(ctx.file_record));
}

TEST_F(RecordIo, CatalogueWriteRefusesAContainerAnotherRunChanged) {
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
    ctx.file_record.description[1].assign("stale");
    EXPECT_EQ(ended([&] { write_record_if_unchanged(ctx); }), 2) << change.what;
    EXPECT_EQ(test::read_bytes(path), before) << change.what;
  }
}

}  // namespace
}  // namespace zelmor
