// The bash completion of entry names, run by bash on a real library: a
// received library's names are data, so completing on names built to run
// commands (command substitution, assignments that carry from one name to
// the next, backquotes, globs) runs nothing and gives each name back
// quoted, exactly as stored; and only a library of the user's own is ever
// run to list its names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/manual.h"
#include "shell/process.h"
#include "support/container_builder.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

// Completes the word `typed` after `./lib --cat`; standard output holds the
// value of `a` after the completion, then each reply on a line of its own.
constexpr const char* kCompleteScript =
    ". ./completion.bash\n"
    "COMP_WORDS=(./lib --cat \"$1\")\n"
    "COMP_CWORD=2\n"
    "_zelmor\n"
    "printf 'a=%s\\n' \"${a-unset}\"\n"
    "for reply in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$reply\"; done\n";

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_bytes(dir.file("completion.bash"), test::text_bytes(bash_completion()));
    test::write_bytes(dir.file("complete.sh"), test::text_bytes(kCompleteScript));
  }

  void store(const std::vector<std::string>& names) {
    std::vector<test::StoredEntry> entries;
    for (const std::string& name : names) {
      entries.push_back(test::stored_entry(test::padded_name(name), test::text_bytes(name)));
    }
    const test::Bytes image = test::read_bytes(ZELMOR_IMAGE);
    test::write_bytes(dir.file("lib"), test::build_container(image, entries).bytes);
    ASSERT_EQ(chmod(dir.file("lib").c_str(), 0755), 0);
  }

  // The lines the completion script printed for `typed`.
  std::vector<std::string> complete(const std::string& typed) {
    const test::ProcessResult result =
        test::run_process("bash", "complete.sh '" + typed + "'", dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < result.out.size()) {
      const size_t end = result.out.find('\n', start);
      lines.push_back(result.out.substr(start, end - start));
      start = end == std::string::npos ? result.out.size() : end + 1;
    }
    return lines;
  }

  test::TempDir dir;
};

TEST_F(Completion, NamesThatWouldRunCommandsComeBackQuotedAndRunNothing) {
  store({"$(touch X)", "${a:=b}", "$a", "`touch Y`", "$((1+1))", "*", "?.TXT", "[AB]*", "A B.TXT",
         "NOTES.TXT"});
  using Lines = std::vector<std::string>;
  EXPECT_EQ(complete(""), (Lines{"a=unset", "\\$\\(touch\\ X\\)", "\\$\\{a:=b\\}", "\\$a",
                                 "\\`touch\\ Y\\`", "\\$\\(\\(1+1\\)\\)", "\\*", "\\?.TXT",
                                 "\\[AB\\]\\*", "A\\ B.TXT", "NOTES.TXT"}));
  // The typed word is compared as a plain string, never as a pattern.
  EXPECT_EQ(complete("$(t"), (Lines{"a=unset", "\\$\\(touch\\ X\\)"}));
  EXPECT_EQ(complete("*"), (Lines{"a=unset", "\\*"}));
  EXPECT_EQ(complete("?"), (Lines{"a=unset", "\\?.TXT"}));
  EXPECT_EQ(complete("N"), (Lines{"a=unset", "NOTES.TXT"}));
  EXPECT_EQ(complete("Q"), (Lines{"a=unset"}));
  for (const char* made : {"X", "Y"}) {
    EXPECT_FALSE(std::filesystem::exists(dir.file(made))) << made << " was made";
  }
}

// A library is a program: a received one (another user's file) is never
// started to list its names; the user's own is.
TEST_F(Completion, OnlyALibraryOfTheUsersOwnIsRun) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the library to another user";
  test::write_bytes(dir.file("lib"), test::text_bytes("#!/bin/sh\n"
                                                      ": >RAN\n"
                                                      "printf '1\\tOWN.TXT\\t0\\tx\\t\\n'\n"));
  ASSERT_EQ(chmod(dir.file("lib").c_str(), 0755), 0);
  EXPECT_EQ(complete(""), (std::vector<std::string>{"a=unset", "OWN.TXT"}));
  ASSERT_TRUE(std::filesystem::remove(dir.file("RAN")));

  ASSERT_EQ(chown(dir.file("lib").c_str(), 65534, 65534), 0);
  EXPECT_EQ(complete(""), (std::vector<std::string>{"a=unset"}));
  EXPECT_FALSE(std::filesystem::exists(dir.file("RAN")));
}

// Completes the last of the words given as its parameters (the command's
// words as bash splits them, "=" a word of its own); the installed zelmor
// is the one in ./bin.
constexpr const char* kCompleteWordsScript =
    ". ./completion.bash\n"
    "PATH=$PWD/bin:$PATH\n"
    "COMP_WORDS=(\"$@\")\n"
    "COMP_CWORD=$(($# - 1))\n"
    "_zelmor\n"
    "for reply in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$reply\"; done\n";

// After -f FILE (in each of its forms) the names come from the installed
// zelmor, which is asked to read FILE as data; FILE, a program like every
// library, is never started, even a library of the user's own.
TEST_F(Completion, AfterDashFTheInstalledZelmorReadsTheLibraryAsData) {
  test::write_bytes(dir.file("complete-words.sh"), test::text_bytes(kCompleteWordsScript));
  test::write_bytes(dir.file("got.lib"), test::text_bytes("#!/bin/sh\n"
                                                          ": >RAN\n"
                                                          "printf '1\\tOWN.TXT\\t0\\tx\\t\\n'\n"));
  ASSERT_EQ(chmod(dir.file("got.lib").c_str(), 0755), 0);
  std::filesystem::create_directory(dir.file("bin"));
  test::write_bytes(dir.file("bin/zelmor"),
                    test::text_bytes("#!/bin/sh\n"
                                     "echo \"$*\" >>\"$PWD/ASKED\"\n"
                                     "printf '1\\tGOT.TXT\\t0\\tx\\t\\n'\n"));
  ASSERT_EQ(chmod(dir.file("bin/zelmor").c_str(), 0755), 0);
  const char* const typed[] = {
      "zelmor -f got.lib --cat ''",
      "zelmor --library = got.lib --cat G",
      "zelmor --library=got.lib --remove ''",
      "zelmor --wait = 0 --no-pause -f got.lib export ''",
  };
  for (const char* words : typed) {
    const test::ProcessResult result =
        test::run_process("bash", std::string("complete-words.sh ") + words, dir.path());
    EXPECT_EQ(result.out, "GOT.TXT\n") << words << "\n" << result.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("RAN"))) << "the library was run";
  const test::Bytes asked = test::read_bytes(dir.file("ASKED"));
  std::string expected;
  for (size_t i = 0; i < std::size(typed); ++i) expected += "--wait=0 -f got.lib --list=tsv\n";
  EXPECT_EQ(std::string(asked.begin(), asked.end()), expected);
  // FILE itself is completed as a file name.
  const test::ProcessResult file =
      test::run_process("bash", "complete-words.sh zelmor -f got.l", dir.path());
  EXPECT_EQ(file.out, "got.lib\n");
}

}  // namespace
}  // namespace zelmor
