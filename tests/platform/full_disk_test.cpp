// A real full disk: a small tmpfs fills up under BlockWrite, which must report
// 101 and say exactly how many bytes reached the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "platform/files/dos_file.h"
#include "platform/files/io_result.h"
#include "support/test_support.h"
#include "support/tmpfs.h"

namespace zelmor {
namespace {

TEST(FullDisk, BlockWriteReports101AndTheBytesThatLanded) {
  test::ScopedTmpfs disk(256 * 1024);
  if (!disk.available()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  DosFile f(disk.path() + "/FILL.BIN");
  ASSERT_EQ(f.Rewrite(), 0);
  std::vector<uint8_t> block(60000, 'x');
  int64_t total = 0;
  int16_t code = 0;
  uint32_t written = 0;
  for (int i = 0; i < 100 && code == 0; ++i) {
    code = f.BlockWrite(block.data(), static_cast<uint32_t>(block.size()), &written);
    total += written;
  }
  EXPECT_EQ(code, io::kDiskWriteError);
  EXPECT_LT(written, block.size());
  int64_t size = 0;
  ASSERT_EQ(f.FileSize(size), 0);
  EXPECT_EQ(size, total) << "written counts every byte that reached the file";
  EXPECT_EQ(f.Close(), 0);
  // The full disk still lets the file go, and a new file cannot grow.
  DosFile more(disk.path() + "/MORE.BIN");
  ASSERT_EQ(more.Rewrite(), 0);
  EXPECT_EQ(more.BlockWrite(block.data(), 60000, &written), io::kDiskWriteError);
  EXPECT_EQ(more.Close(), 0);
  EXPECT_EQ(f.Erase(), 0);
}

TEST(FullDisk, TheTmpfsIsGoneAfterwards) {
  std::string path;
  {
    test::ScopedTmpfs disk(64 * 1024);
    if (!disk.available()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    path = disk.path();
    test::write_bytes(path + "/x", test::text_bytes("x"));
  }
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

}  // namespace
}  // namespace zelmor
