// The built container as a whole process: its bytes, the options that answer
// without touching it, a container without its record, and the same-drive rule.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "shell/process.h"
#include "store/record.h"
#include "support/test_support.h"
#include "support/tmpfs.h"

namespace zelmor {
namespace {

using test::Bytes;

class BuiltContainer : public ::testing::Test {
 protected:
  test::TempDir dir;
  Bytes container = test::read_bytes(ZELMOR_CONTAINER);
  Bytes image = test::read_bytes(ZELMOR_IMAGE);

  std::string copy_as(const std::string& name, const Bytes& bytes) {
    const std::string path = dir.file(name);
    test::write_bytes(path, bytes);
    chmod(path.c_str(), 0755);
    return path;
  }
};

TEST_F(BuiltContainer, IsTheImageFollowedByTheBlankRecord) {
  ASSERT_EQ(container.size(), image.size() + kRecordSize);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), container.begin()));
  const RecordBytes blank = encode_record(blank_record());
  EXPECT_TRUE(std::equal(blank.begin(), blank.end(), container.begin() + image.size()));
}

TEST_F(BuiltContainer, HelpAndVersionLeaveTheContainerAlone) {
  const std::string lib = copy_as("lib", container);
  const auto version = test::run_process(lib, "--version", dir.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("Zelmor ") + ZELMOR_VERSION + "\n");
  const auto help = test::run_process(lib, "--help", dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: zelmor"), std::string::npos);
  EXPECT_EQ(test::read_bytes(lib), container);
}

TEST_F(BuiltContainer, WithoutItsRecordItReportsAReadError) {
  const std::string lib = copy_as("cut", image);
  const auto result = test::run_process(lib, "", dir.path());
  EXPECT_EQ(result.out, "Zelmor\nfile read error\n");
  EXPECT_EQ(result.status, 1);
}

TEST_F(BuiltContainer, RecordOfAnotherProgramIsNotTrusted) {
  Bytes other = container;
  other[100] ^= 0xFF;  // a different image of the same size
  const std::string lib = copy_as("other", other);
  // Re-executing runs the other image, which checks against itself: hand the
  // container to a private copy of this program's image instead, as a run
  // does where a memfd cannot be executed.
  const std::string copy = copy_as("zelmor-image-check", image);
  chmod(copy.c_str(), 0700);
  const auto result = test::run_process(
      "env", "ZELMOR_CONTAINER='" + lib + "' ZELMOR_IMAGE_COPY='" + copy + "' '" + copy + "' x",
      dir.path());
  EXPECT_EQ(result.out, "Zelmor\nfile read error\n");
}

// A library runs from any directory: code 4 ("cannot run across drives")
// is never the end of a run.
TEST_F(BuiltContainer, CurrentDirectoryOnAnotherFileSystemRunsAsAnyOther) {
  test::ScopedTmpfs other(1 << 20);
  if (!other.available()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string lib = copy_as("lib", container);
  test::write_bytes(other.path() + "/a.txt", test::text_bytes("a\r\n"));
  const auto result = test::run_process(lib, "a.txt", other.path(), "\n");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("Importing A.TXT"), std::string::npos);
  EXPECT_EQ(test::run_process(lib, "--list=tsv", other.path()).out.substr(0, 8), "1\tA.TXT\t");
}

TEST_F(BuiltContainer, StartedThroughASymlinkItReadsTheTarget) {
  const std::string lib = copy_as("lib", container);
  std::filesystem::create_symlink(lib, dir.file("link"));
  // An import request that matches nothing reads the record and ends with 3.
  const auto result = test::run_process(dir.file("link"), "'nothing*.none'", dir.path());
  EXPECT_EQ(result.out, "Zelmor\nno files found\n");
  EXPECT_EQ(result.status, 3);
}

}  // namespace
}  // namespace zelmor
