// The DOS form of host paths: one letter per file system, so the same-drive
// rule (first three characters equal) means "same device".
#include "platform/files/system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/test_support.h"
#include "support/tmpfs.h"

namespace zelmor {
namespace {

TEST(DosForm, CurrentDirectoryIsDriveCWithBackslashes) {
  test::TempDir dir;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string from_cwd = std::string("C:") + cwd;
  for (char& c : from_cwd) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(current_directory_dos(), from_cwd);
}

TEST(DosForm, PathsOnTheCurrentFileSystemAreOnDriveC) {
  test::TempDir dir;
  test::write_bytes(dir.file("prog"), test::text_bytes("x"));
  EXPECT_EQ(dos_form_of_path("prog").substr(0, 3), "C:\\");
  EXPECT_EQ(dos_form_of_path(dir.file("prog")).substr(0, 3), "C:\\");
  EXPECT_EQ(dos_form_of_path(dir.file("not yet made")).substr(0, 3), "C:\\");
  EXPECT_EQ(dos_form_of_path(""), "");
}

TEST(DosForm, AnotherFileSystemIsAnotherDrive) {
  test::ScopedTmpfs other(64 * 1024);
  if (!other.available()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  test::TempDir dir;
  EXPECT_EQ(dos_form_of_path(other.path() + "/zelmor").substr(0, 3), "D:\\");
}

}  // namespace
}  // namespace zelmor
