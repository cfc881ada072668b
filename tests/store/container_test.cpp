// Moving the record between the container and memory: where it is written
// (with the header and the extension), the codes of a failed write, and the
// catalogue's write that merges its changes into a container another run
// has changed.
#include "store/container.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/io_result.h"
#include "platform/process/fault.h"
#include "store/library_extension.h"
#include "store/library_header.h"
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

  const Bytes library =
      test::build_library(image, {test::stored_entry("A.TXT       ", data)}).bytes;

  void SetUp() override {
    test::write_bytes(path, library);
    bind();
  }
  void bind() {
    lib.emplace(path, static_cast<int64_t>(image.size()));
    lib->read_or_end_run();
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
  EXPECT_EQ(lib->count(), 1);
  EXPECT_EQ(lib->size(),
            static_cast<int64_t>(image.size() + kRecordSize + test::kLibraryFront + data.size()));
  EXPECT_EQ(lib->entry_span(1).start,
            static_cast<int64_t>(image.size() + kRecordSize + test::kLibraryFront));
  EXPECT_EQ(lib->entry(1).checksum, checksum128(data));
  EXPECT_EQ(ended([&] { lib->read_or_end_run(); }), -1);
}

// The record, the header and the extension are rewritten where they stand;
// the image and the texts are left as they are, and the file grows by
// nothing.
TEST_F(ContainerIo, WriteRewritesTheRecordHeaderAndExtensionInPlace) {
  lib->set_description(1, "notes");
  lib->set_real_name(1, "Notes über Ärzte.txt");
  lib->set_reading_state(1, {7, ChosenEncoding::kLatin1});
  EXPECT_EQ(ended([&] { lib->write_or_end_run(); }), -1);
  const Bytes after = test::read_bytes(path);
  EXPECT_EQ(after.size(), library.size());
  const RecordBytes record = encode_record(lib->entries().record());
  EXPECT_EQ(record_in_file(), record);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), after.begin()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), after.end() - static_cast<long>(data.size())));
  const auto front = after.begin() + static_cast<std::ptrdiff_t>(image.size() + kRecordSize);
  const DecodedHeader header =
      decode_header({&*front, kHeaderSize}, static_cast<int64_t>(image.size()));
  ASSERT_EQ(header.status, HeaderStatus::kValid);
  EXPECT_EQ(header.header.record_hash, record_hash64(record));
  EXPECT_EQ(header.header.library_size, static_cast<int64_t>(after.size()));
  const DecodedExtension extension =
      decode_extension({&*front + kHeaderSize, kExtensionSize}, static_cast<int64_t>(image.size()));
  ASSERT_EQ(extension.status, ExtensionStatus::kValid);
  ASSERT_EQ(extension.extension.slots.size(), 1u);
  EXPECT_EQ(extension.extension.slots[0].real_name, "Notes über Ärzte.txt");
  EXPECT_EQ(extension.extension.slots[0].reading, (ReadingState{7, ChosenEncoding::kLatin1}));
  EXPECT_EQ(extension.extension.slots[0].checksum, checksum128(data));
  EXPECT_FALSE(lib->file().is_open());
  bind();
  EXPECT_EQ(lib->entry(1).real_name, "Notes über Ärzte.txt");
  EXPECT_FALSE(lib->changed());
}

// Its steps, as the fault seam counts them: the journal reads the header
// and the extension (open 1, seek 1-2, read 1-2, close 1), then the write
// opens the file (open 2) and writes the extension, the header and the
// record (seek 3-5, write 1-3) and closes it (close 2).
TEST_F(ContainerIo, FailedWritesEndWithTheirCodes) {
  struct Case {
    fault::Op op;
    int n;
    int16_t io;
    int16_t code;
  };
  const Case cases[] = {
      {fault::Op::kOpen, 1, 2, 1},    {fault::Op::kRead, 1, 100, 1},
      {fault::Op::kOpen, 2, 2, 1},    {fault::Op::kSeek, 3, 156, 2},
      {fault::Op::kWrite, 1, 101, 5}, {fault::Op::kWrite, 3, 162, 2},
      {fault::Op::kClose, 2, 162, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op) * 100 + c.n);
    test::put_without_journal(path, library);
    bind();
    fault::reset();
    fault::fail_nth(c.op, c.n, c.io);
    EXPECT_EQ(ended([&] { lib->write_or_end_run(); }), c.code);
  }
  test::put_without_journal(path, library);
  bind();
  fault::reset();
  fault::short_write_nth(1, 100);
  EXPECT_EQ(ended([&] { lib->write_or_end_run(); }), 5);
}

// A library an earlier version made gains the extension behind its texts at
// its first change, with the checksum of every text read from the library
// first; its texts stay where they are.
TEST_F(ContainerIo, AnEarlierLibraryGainsTheExtensionAtItsFirstChange) {
  const Bytes earlier =
      test::build_container(image, {test::stored_entry("A.TXT       ", data)}).bytes;
  test::write_bytes(path, earlier);
  bind();
  EXPECT_EQ(lib->layout().extension_status, ExtensionStatus::kAbsent);
  EXPECT_FALSE(lib->entry(1).checksum);
  std::vector<std::string> said;
  lib->set_step_notice({[&](std::string_view line) { said.emplace_back(line); }, {}});
  lib->set_description(1, "notes");
  EXPECT_EQ(ended([&] { lib->write_or_end_run(); }), -1);
  EXPECT_EQ(said, std::vector<std::string>{"computing the checksum of 1 text (12 bytes)..."});
  const Bytes after = test::read_bytes(path);
  ASSERT_EQ(after.size(), earlier.size() + kExtensionSize);
  EXPECT_TRUE(std::equal(earlier.begin() + static_cast<std::ptrdiff_t>(image.size() + kRecordSize),
                         earlier.end(),
                         after.begin() + static_cast<std::ptrdiff_t>(image.size() + kRecordSize)));
  bind();
  EXPECT_EQ(lib->layout().header.status, HeaderStatus::kAbsent);
  EXPECT_EQ(lib->layout().extension_status, ExtensionStatus::kValid);
  EXPECT_EQ(lib->entry(1).checksum, checksum128(data));
  EXPECT_EQ(lib->entry(1).description.str(), "notes");
  // A second change rewrites the extension where it ends the file.
  lib->set_description(1, "again");
  EXPECT_EQ(ended([&] { lib->write_or_end_run(); }), -1);
  EXPECT_EQ(test::read_bytes(path).size(), after.size());
}

TEST_F(ContainerIo, CatalogueWriteGoesThroughWhileTheContainerIsAsRead) {
  lib->set_description(1, "kept");
  EXPECT_EQ(ended([&] { lib->write_changes_or_end_run(); }), -1);
  EXPECT_EQ(record_in_file(), encode_record(lib->entries().record()));
  // A second write in the same run still finds the container as this run left it.
  lib->set_view_state(1, {3, 0, 1});
  EXPECT_EQ(ended([&] { lib->write_changes_or_end_run(); }), -1);
  EXPECT_EQ(record_in_file(), encode_record(lib->entries().record()));
}

TEST_F(ContainerIo, CatalogueWriteOfNothingChangedWritesNothing) {
  const Bytes before = test::read_bytes(path);
  fault::fail_nth(fault::Op::kOpen, 1, io::kAccessDenied);  // any open would fail the run
  EXPECT_EQ(ended([&] { lib->write_changes_or_end_run(); }), -1);
  EXPECT_EQ(test::read_bytes(path), before);
}

// Another run changed the container after this one read it: this run's
// change goes into the record on disk, and what the other run wrote stays.
TEST_F(ContainerIo, CatalogueWriteMergesIntoAContainerAnotherRunChanged) {
  const Bytes more = test::text_bytes("another run's text");
  auto other_a = test::stored_entry("A.TXT       ", data);
  other_a.text_colour = 4;  // the other run's colour change on A
  auto other_b = test::stored_entry("B.TXT       ", more);
  other_b.description = "theirs";
  test::write_bytes(path, test::build_library(image, {other_a, other_b}).bytes);

  lib->set_description(1, "mine");
  EXPECT_EQ(ended([&] { lib->write_changes_or_end_run(); }), -1);

  const file_record_type on_disk = decode_record(record_in_file());
  EXPECT_EQ(count_files(on_disk), 2);
  EXPECT_EQ(on_disk[1].description.str(), "mine");
  EXPECT_EQ(on_disk[1].view.text_colour, 4);
  EXPECT_EQ(on_disk[2].description.str(), "theirs");
  EXPECT_EQ(on_disk[2].offset, static_cast<int32_t>(more.size()));
  // The run goes on with the record it wrote and the size taken with it.
  EXPECT_EQ(lib->count(), 2);
  EXPECT_EQ(encode_record(lib->entries().record()), record_in_file());
  EXPECT_EQ(lib->size(), static_cast<int64_t>(test::read_bytes(path).size()));
}

TEST_F(ContainerIo, ReadOnlyContainerIsReadAndKeepsItsChangesInMemory) {
  chmod(path.c_str(), 0444);  // no write bit: read-only for everyone, the superuser too
  lib->read_or_end_run();
  EXPECT_FALSE(lib->writable());
  EXPECT_NE(lib->read_only_reason().describe().find("Permission denied"), std::string::npos);
  const Bytes before = test::read_bytes(path);
  lib->set_description(1, "unsaved");
  EXPECT_EQ(ended([&] { lib->write_changes_or_end_run(); }), -1);
  EXPECT_TRUE(lib->changed());
  EXPECT_EQ(test::read_bytes(path), before);
}

}  // namespace
}  // namespace zelmor
