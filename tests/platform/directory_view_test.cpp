// The kept DOS view of a directory: look-ups of names spelt unlike the host
// see every change, whether this process made it through ReplaceFile or
// something else changed the directory behind its back.
#include "platform/files/directory_view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/files/dos_file.h"
#include "platform/files/dos_path.h"
#include "platform/files/io_result.h"
#include "platform/files/replace_file.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

class DirectoryView : public ::testing::Test {
 protected:
  test::TempDir dir;
  void SetUp() override { dospath::forget_view(); }

  // The host name a DOS name resolves to in the current directory; "" when none.
  static std::string found(const std::string& name) {
    const dospath::Resolved r = dospath::resolve(name);
    return r.kind == dospath::Kind::kFile ? r.host : "";
  }
  static void replace(const std::string& target) {
    ReplaceFile output(TemporaryKind::kExport);
    DosFile file;
    ASSERT_EQ(output.Begin(target, file), io::kOk);
    ASSERT_EQ(file.Close(), io::kOk);
    ASSERT_EQ(output.Commit(), io::kOk);
  }
};

TEST_F(DirectoryView, FollowsItsOwnChangesAndSeesEveryOtherOne) {
  EXPECT_EQ(found("a.txt"), "");  // the view is read and kept
  replace("A.TXT");
  replace("B.TXT");
  EXPECT_EQ(found("a.txt"), "A.TXT");
  EXPECT_EQ(found("b.txt"), "B.TXT");

  test::write_bytes("c.Txt", test::text_bytes("c"));  // behind its back
  EXPECT_EQ(found("C.TXT"), "c.Txt");
  ASSERT_EQ(::unlink("B.TXT"), 0);
  EXPECT_EQ(found("b.txt"), "");
  replace("c.Txt");  // the file of exactly that name, not a second one
  EXPECT_EQ(found("C.TXT"), "c.Txt");
  EXPECT_EQ(found("ZL*"), "");  // no temporary file is left in the view
}

TEST_F(DirectoryView, AnAliasFollowsANewLongName) {
  EXPECT_EQ(found("LONGNA~1.TXT"), "");
  test::write_bytes("long name one.txt", test::text_bytes("1"));
  EXPECT_EQ(found("LONGNA~1.TXT"), "long name one.txt");
}

}  // namespace
}  // namespace zelmor
