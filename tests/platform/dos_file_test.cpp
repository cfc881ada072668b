// DosFile on real files in a private directory: open, create, read, write,
// seek, size, close, erase and the file time, with the codes DOS gives.
#include "platform/dos_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/fault.h"
#include "platform/io_result.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using test::Bytes;

class DosFileTest : public ::testing::Test {
 protected:
  void TearDown() override { fault::reset(); }
  test::TempDir dir;
};

TEST_F(DosFileTest, RewriteWriteSeekReadRoundTrip) {
  DosFile f("NEW.TXT");
  ASSERT_EQ(f.Rewrite(), 0);
  const Bytes data = test::text_bytes("hello, world");
  uint32_t written = 0;
  ASSERT_EQ(f.BlockWrite(data.data(), static_cast<uint32_t>(data.size()), &written), 0);
  EXPECT_EQ(written, data.size());
  int64_t size = 0;
  ASSERT_EQ(f.FileSize(size), 0);
  EXPECT_EQ(size, 12);
  ASSERT_EQ(f.Seek(7), 0);
  uint8_t buffer[32] = {};
  uint32_t got = 0;
  ASSERT_EQ(f.BlockRead(buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "world");
  ASSERT_EQ(f.BlockRead(buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(test::read_bytes(dir.file("NEW.TXT")), data);
}

TEST_F(DosFileTest, ClosedBindingAnswers103) {
  DosFile f("X.TXT");
  uint8_t b = 0;
  uint32_t n = 0;
  EXPECT_EQ(f.Close(), io::kFileNotOpen);
  EXPECT_EQ(f.BlockRead(&b, 1, n), io::kFileNotOpen);
  EXPECT_EQ(f.BlockWrite(&b, 1), io::kFileNotOpen);
  EXPECT_EQ(f.Seek(0), io::kFileNotOpen);
}

}  // namespace
}  // namespace zelmor
