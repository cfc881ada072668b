// What an import tells on standard error: each request that matches no
// file, and each file passed over by the exclusion rule, once; the run and
// its code go on as before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "shell/process.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

// Each test gets its own directory and its own copy of the library, so an import changes nothing
// that another test reads.
class ImportMessages : public ::testing::Test {
 protected:
  // Declared before lib, whose initializer calls dir.file(): members are built in the order of
  // declaration.
  test::TempDir dir;
  std::string lib = dir.file("lib");

  void SetUp() override {
    test::write_bytes(lib, test::read_bytes(ZELMOR_CONTAINER));
    // The library is itself the program that run() starts, so the copy needs its execute bits.
    chmod(lib.c_str(), 0755);
    test::write_bytes(dir.file("a.txt"), test::text_bytes("a\r\n"));
    test::write_bytes(dir.file("prog.exe"), test::text_bytes("MZ"));
  }
  test::ProcessResult run(const std::string& args) {
    return test::run_process(lib, args, dir.path(), "\n");
  }
};

TEST_F(ImportMessages, UnmatchedRequestIsNamedAndTheOthersAreTaken) {
  const auto result = run("nosuch.txt a.txt '*.zz'");
  // One unmatched request is enough for status 3, even though a.txt is still imported.
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.out.find("Zelmor\nno files found\n"), std::string::npos);
  EXPECT_EQ(result.err, "zelmor: no file matches nosuch.txt\nzelmor: no file matches *.zz\n");
  EXPECT_NE(result.out.find("Importing A.TXT"), std::string::npos);
  // The eight characters are the entry number, a tab, the five of A.TXT and a tab; the columns
  // after them are left unchecked.
  EXPECT_EQ(test::run_process(lib, "--list=tsv", dir.path()).out.substr(0, 8), "1\tA.TXT\t");
}

TEST_F(ImportMessages, NothingMatchedStillEndsWithNoFilesFound) {
  const auto result = run("nosuch.txt");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "zelmor: no file matches nosuch.txt\n");
  EXPECT_NE(result.out.find("no files found"), std::string::npos);
}

TEST_F(ImportMessages, FilePassedOverIsNamedOnceHoweverOftenItIsFound) {
  // prog.exe is found twice, by its name and by the pattern, which is quoted so that the program
  // expands it and not the shell. Comparing the whole of standard error proves there is a single
  // line.
  const auto result = run("prog.exe '*.exe' a.txt");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "zelmor: PROG.EXE: passed over (program or image file)\n");
  EXPECT_EQ(test::run_process(lib, "--list=tsv", dir.path()).out.find("PROG"), std::string::npos);
}

TEST_F(ImportMessages, DirectoriesAndOptionLikeNames) {
  std::filesystem::create_directory(dir.file("texts"));
  test::write_bytes(dir.file("-notes.txt"), test::text_bytes("n\r\n"));
  const auto directory = run("texts/ a.txt");
  EXPECT_EQ(directory.status, 3);
  EXPECT_EQ(directory.err, "zelmor: texts: is a directory (give a pattern such as texts/*.*)\n");
  EXPECT_NE(directory.out.find("Importing A.TXT"), std::string::npos);

  // The -- ends the options, so the leading dash of -notes.txt is read as part of a file name.
  const auto dashed = run("-- -notes.txt");
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_NE(dashed.out.find("Importing -NOTES.TXT"), std::string::npos) << dashed.out;
}

// A source this user may not read (another user's 0600 file) ends the
// import with "file read error", as any source that cannot be opened does;
// the file it met and every file after it are named as left out.
TEST_F(ImportMessages, AnUnreadableSourceEndsTheImportAndNamesEveryFileLeftOut) {
  for (const char* name : {"b.txt", "c.txt"}) {
    test::write_bytes(dir.file(name), test::text_bytes("text\r\n"));
  }
  std::string program = lib;
  std::string args = "'*.txt'";
  // Root reads a file whatever its mode, so mode 0 would not stop the import; as root, the run is
  // handed to user 65534 instead.
  if (geteuid() == 0) {
    if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv here";
    chmod(dir.file("b.txt").c_str(), 0600);  // root's own
    // The other user must be able to reach the library and create files beside it, as the journal
    // is.
    chmod(dir.path().c_str(), 0777);
    // Mode 0755 lets only the owner write, so the library must belong to the user who imports into
    // it.
    ASSERT_EQ(chown(lib.c_str(), 65534, 65534), 0);
    program = "/usr/bin/setpriv";
    args = "--reuid=65534 --regid=65534 --clear-groups '" + lib + "' " + args;
  } else {
    chmod(dir.file("b.txt").c_str(), 0);
  }
  const auto result = test::run_process(program, args, dir.path(), "\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("Importing A.TXT"), std::string::npos);
  EXPECT_NE(result.out.find("Zelmor\nfile read error\n"), std::string::npos) << result.out;
  // The last line has the name as it is on disk, the others the stored name; strerror supplies the
  // system's own wording.
  EXPECT_EQ(result.err, std::string("zelmor: B.TXT: left out (the import ended here)\n"
                                    "zelmor: C.TXT: left out (the import ended at B.TXT)\n"
                                    "zelmor: b.txt: ") +
                            std::strerror(EACCES) + "\n");
  // A.TXT was taken before the failure and stays stored.
  const auto listed = test::run_process(lib, "--list=tsv", dir.path());
  EXPECT_EQ(listed.out.substr(0, 8), "1\tA.TXT\t");
  EXPECT_EQ(listed.out.find("B.TXT"), std::string::npos);
}

}  // namespace
}  // namespace zelmor
