// Where the viewer finds a stored file's bytes, and what it does with a
// damaged container or a failing file operation: it returns with the I/O
// result in dos_error, promptly, having shown nothing of what lies outside
// the stored file.
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/files/io_result.h"
#include "viewer_fixture.h"

namespace zelmor::test {
namespace {

// Each line costs its number's digits plus 7 bytes ("line ", CR, LF). For n = 8000 that is 30893
// digits and 56000 other bytes, 86893 in all: one block of 60000 and a second of 26893.
Bytes page_lines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
  return text_bytes(s);
}

// The first text has no line end, so a read past its size would lengthen row "aaa" or add rows
// below it.
TEST_F(ViewerTest, BytesOfTheNextStoredFileAreNeverShown) {
  store({text_bytes("aaa"), text_bytes("bbb\r\nccc")}, 0);
  view();
  EXPECT_EQ(page_rows(0), std::vector<std::string>{"aaa"});
}

TEST_F(ViewerTest, LastStoredFileEndsWithTheContainer) {
  store({text_bytes("aaa"), text_bytes("bbb\r\nccc")}, 1);
  view();
  EXPECT_EQ(dos_error, 0);
  EXPECT_EQ(page_rows(0), (std::vector<std::string>{"bbb", "ccc"}));
}

TEST_F(ViewerTest, BytesAppendedAfterTheRecordWasReadDoNotMoveTheFile) {
  store({text_bytes("aaa"), text_bytes("bbb")}, 1);
  // The stream is a temporary, destroyed at the end of this statement, so the added bytes are
  // written and the file closed before view() runs.
  std::ofstream(container_path(), std::ios::binary | std::ios::app) << "appended by another run";
  view();
  EXPECT_EQ(dos_error, 0);
  EXPECT_EQ(page_rows(0), std::vector<std::string>{"bbb"});
}

// The damage takes a ViewerTest because Damaged is declared only further down. Each case that
// needs the derived members casts down to it, which holds because only TEST_P(Damaged, ...) runs
// these cases.
struct DamageCase {
  const char* name;
  std::function<void(ViewerTest&)> damage;
  int16_t code;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

// Lets the cases reach the fixture's members.
class Damaged : public ViewerTest, public ::testing::WithParamInterface<DamageCase> {
 public:
  int32_t viewed_size() const { return size; }
  void damage_entry(const std::function<void(Entry&)>& edit) { edit_viewed_entry(edit); }
  int64_t container_size_now() const { return container_size; }
  int64_t image_size_now() const { return image_size; }
  std::vector<uint8_t>& block_buffer() { return buffer; }
  std::string path() const { return container_path(); }
};

// Cuts n bytes off the end. n must not exceed the file's size, since the subtraction is unsigned
// and would wrap to a huge length.
void truncate_by(const std::string& path, uintmax_t n) {
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - n);
}

TEST_P(Damaged, EndsTheViewingWithTheIoResult) {
  store({page_lines(20), page_lines(8000)}, 1);  // the file viewed spans two blocks
  // Comes after store(), which has to build an intact container without meeting an armed fault,
  // and before view(), which has to meet the damage.
  GetParam().damage(*this);
  // At 22 rows a page, 8000 lines make 364 pages, so 400 presses reach the second block and the
  // end. The same number of PgUp leads back into block 1, which the PositioningBackFails case
  // depends on.
  for (int i = 0; i < 400; ++i) term.type({kPgDn});  // past the end
  for (int i = 0; i < 400; ++i) term.type({kPgUp});
  view();
  EXPECT_EQ(dos_error, GetParam().code);
  EXPECT_EQ(term.escapes_after_script(), 0);  // stopped before the script ran out
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, Damaged,
    ::testing::Values(
        DamageCase{"NegativeSize",
                   [](auto& fixture) {
                     static_cast<Damaged&>(fixture).damage_entry(
                         [](Entry& entry) { entry.size = -1; });
                   },
                   io::kDiskReadError},
        DamageCase{"NegativeOffset",
                   [](auto& fixture) {
                     static_cast<Damaged&>(fixture).damage_entry(
                         [](Entry& entry) { entry.offset = -1; });
                   },
                   io::kDiskReadError},
        DamageCase{"OffsetIntoTheRecord",
                   [](auto& fixture) {
                     auto& d = static_cast<Damaged&>(fixture);
                     // The + 1 puts the offset a single byte past container size less image size
                     // less record size, so this case tests the edge itself;
                     // OffsetBeyondTheContainer tests a value far outside.
                     const auto into_the_record = static_cast<int32_t>(
                         d.container_size_now() - d.image_size_now() - kRecordSize + 1);
                     d.damage_entry([=](Entry& entry) { entry.offset = into_the_record; });
                   },
                   io::kDiskReadError},
        DamageCase{"OffsetBeyondTheContainer",
                   [](auto& fixture) {
                     auto& d = static_cast<Damaged&>(fixture);
                     const auto beyond = static_cast<int32_t>(d.container_size_now() + 100);
                     d.damage_entry([=](Entry& entry) { entry.offset = beyond; });
                   },
                   io::kDiskReadError},
        DamageCase{"SizeBeyondTheContainer",
                   [](auto& fixture) {
                     // The file viewed is the last one stored, so one byte more already reaches
                     // past the container's end.
                     static_cast<Damaged&>(fixture).damage_entry(
                         [](Entry& entry) { entry.size += 1; });
                   },
                   io::kDiskReadError},
        DamageCase{"ContainerCutShortInTheLastBlock",
                   [](auto& fixture) { truncate_by(static_cast<Damaged&>(fixture).path(), 10); },
                   io::kDiskReadError},
        DamageCase{"ContainerCutShortBeforeTheSecondBlock",
                   [](auto& fixture) {
                     auto& d = static_cast<Damaged&>(fixture);
                     // Removes just the part of the file after its first 60000 bytes, here 26893.
                     // Block 1 is still complete, so the error can only come up when the viewing
                     // moves on to block 2.
                     truncate_by(d.path(), static_cast<uintmax_t>(d.viewed_size() - 60000));
                   },
                   io::kDiskReadError},
        DamageCase{"OpenFails", [](auto&) { fault::fail_nth(fault::Op::kOpen, 1, 5); }, 5},
        DamageCase{"PositioningFails", [](auto&) { fault::fail_nth(fault::Op::kSeek, 1, 25); }, 25},
        DamageCase{"FirstReadFails", [](auto&) { fault::fail_nth(fault::Op::kRead, 1, 30); }, 30},
        DamageCase{"SecondReadFails", [](auto&) { fault::fail_nth(fault::Op::kRead, 2, 30); }, 30},
        DamageCase{"PositioningBackFails", [](auto&) { fault::fail_nth(fault::Op::kSeek, 2, 25); },
                   25},
        DamageCase{"BufferNotAllocated",
                   [](auto& fixture) { static_cast<Damaged&>(fixture).block_buffer().clear(); },
                   io::kNotEnoughMemory}),
    [](const auto& row) { return std::string(row.param.name); });

// The run holds the library it read: a container removed (or renamed, or
// replaced) since is still read, whole, from the file the record came from.
TEST_F(ViewerTest, AContainerRemovedSinceItWasReadIsStillReadFromTheFileTheRunHolds) {
  store({page_lines(20), page_lines(8000)}, 1);
  std::filesystem::remove(container_path());
  // The text has 364 pages over two blocks, so both blocks have to be read after the container's
  // name is gone.
  for (int i = 0; i < 400; ++i) term.type({kPgDn});  // to the end
  view();
  EXPECT_EQ(dos_error, 0);
  EXPECT_EQ(term.escapes_after_script(), 1);  // the viewing went on until the script ran out
}

TEST_F(ViewerTest, FailedReadEndsAtOnceAndReturnsTheColoursAndMarkChosen) {
  store_in_container(page_lines(20000));
  fault::fail_nth(fault::Op::kRead, 2, 30);
  // F1 steps the text colour from yellow (14) to white (15), PgDn goes to page 2 and Enter marks
  // it. All three happen while block 1 is in use, so there are choices to hand back when the read
  // fails.
  term.type({kF1, kPgDn, keys::kEnter});
  for (int i = 0; i < 300; ++i) term.type({kPgDn});
  view();
  EXPECT_EQ(dos_error, 30);
  EXPECT_EQ(marked_page, 2);
  EXPECT_EQ(fore, kWhite);
  EXPECT_GT(term.keys_left(), 0u);
}

}  // namespace
}  // namespace zelmor::test
