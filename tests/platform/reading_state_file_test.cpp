// The user's reading-state file: where it lies, what it keeps (one line a
// text, the oldest dropped past 1000), and that it is written as a new file
// renamed over the old, never through a link, in a directory of the user's
// own, and that a home it cannot use keeps nothing and fails nothing.
#include "platform/files/reading_state_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/test_support.h"

namespace zelmor {
namespace {

namespace state = reading_state_file;

class ReadingStateFile : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(dir.file("home")); }
  static std::string sum(int n) {
    std::string digits = std::to_string(n);
    return std::string(32 - digits.size(), 'a') + digits;
  }
  static unsigned mode_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  std::string file_text() const {
    const test::Bytes bytes = test::read_bytes(state::path());
    return std::string(bytes.begin(), bytes.end());
  }

  test::TempDir dir;
  const test::OwnHome home{dir.file("home"), ""};
};

TEST_F(ReadingStateFile, LiesUnderXdgStateHomeOrTheHomesLocalState) {
  EXPECT_EQ(state::path(), dir.file("home") + "/.local/state/zelmor/reading-state");
  setenv("XDG_STATE_HOME", "relative/state", 1);
  EXPECT_EQ(state::path(), dir.file("home") + "/.local/state/zelmor/reading-state");
  setenv("XDG_STATE_HOME", dir.file("xdg").c_str(), 1);
  EXPECT_EQ(state::path(), dir.file("xdg") + "/zelmor/reading-state");
  unsetenv("XDG_STATE_HOME");
  setenv("HOME", "not/absolute", 1);
  EXPECT_EQ(state::path(), "");
  state::keep(sum(1), {5, "utf-8"});  // says nothing, keeps nothing
  EXPECT_EQ(state::find(sum(1)), std::nullopt);
}

TEST_F(ReadingStateFile, KeepsOneLineATextTheLastReadAtTheEnd) {
  state::keep(sum(1), {100, "latin-1"});
  state::keep(sum(2), {0, "none"});
  state::keep(sum(1), {200, "cp437"});
  EXPECT_EQ(file_text(), sum(2) + "\t0\tnone\n" + sum(1) + "\t200\tcp437\n");
  EXPECT_EQ(state::find(sum(1)), (state::Reading{200, "cp437"}));
  EXPECT_EQ(state::find(sum(3)), std::nullopt);
  EXPECT_EQ(mode_of(dir.file("home/.local/state/zelmor")), 0700u);
  EXPECT_EQ(mode_of(dir.file("home/.local/state")), 0700u);
  EXPECT_EQ(mode_of(state::path()), 0600u);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("home/.local/state/zelmor")),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ReadingStateFile, HoldsAThousandTextsTheOldestDroppedFirst) {
  for (int n = 1; n <= 1001; ++n) state::keep(sum(n), {n, "none"});
  EXPECT_EQ(state::find(sum(1)), std::nullopt);
  EXPECT_EQ(state::find(sum(2)), (state::Reading{2, "none"}));
  EXPECT_EQ(state::find(sum(1001)), (state::Reading{1001, "none"}));
  const std::string text = file_text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1000);
}

TEST_F(ReadingStateFile, LinesNotOfItsFormAreDroppedAtTheNextWrite) {
  state::keep(sum(1), {1, "none"});
  test::write_bytes(state::path(), test::text_bytes("junk\n" + sum(2) + "\t-4\tnone\n" + sum(3) +
                                                    "\t7\tutf-8\n" + "ABC\t1\tnone\n"));
  EXPECT_EQ(state::find(sum(2)), std::nullopt);
  EXPECT_EQ(state::find(sum(3)), (state::Reading{7, "utf-8"}));
  state::keep(sum(4), {9, "none"});
  EXPECT_EQ(file_text(), sum(3) + "\t7\tutf-8\n" + sum(4) + "\t9\tnone\n");
}

// A link at the file's name is replaced, never written through or read.
TEST_F(ReadingStateFile, ALinkAtItsNameIsNeverFollowed) {
  state::keep(sum(1), {1, "none"});
  test::write_bytes(dir.file("elsewhere"), test::text_bytes(sum(5) + "\t5\tnone\n"));
  std::filesystem::remove(state::path());
  std::filesystem::create_symlink(dir.file("elsewhere"), state::path());
  EXPECT_EQ(state::find(sum(5)), std::nullopt);
  state::keep(sum(6), {6, "none"});
  EXPECT_EQ(test::read_bytes(dir.file("elsewhere")), test::text_bytes(sum(5) + "\t5\tnone\n"));
  EXPECT_FALSE(std::filesystem::is_symlink(state::path()));
  EXPECT_EQ(file_text(), sum(6) + "\t6\tnone\n");
}

// A directory others may write (or one that is no directory) is not used; a
// home that cannot be written keeps nothing; neither says a word.
TEST_F(ReadingStateFile, ADirectoryItCannotTrustOrMakeKeepsNothing) {
  std::filesystem::create_directories(dir.file("home/.local/state/zelmor"));
  ASSERT_EQ(chmod(dir.file("home/.local/state/zelmor").c_str(), 0777), 0);
  state::keep(sum(1), {1, "none"});
  EXPECT_FALSE(std::filesystem::exists(state::path()));

  setenv("HOME", dir.file("readonly").c_str(), 1);
  std::filesystem::create_directory(dir.file("readonly"));
  ASSERT_EQ(chmod(dir.file("readonly").c_str(), 0555), 0);
  if (geteuid() != 0) {
    state::keep(sum(1), {1, "none"});
    EXPECT_EQ(state::find(sum(1)), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(dir.file("readonly/.local")));
  }
  ASSERT_EQ(chmod(dir.file("readonly").c_str(), 0755), 0);
  test::write_bytes(dir.file("readonly/.local"), test::text_bytes("a file"));
  state::keep(sum(1), {1, "none"});
  EXPECT_EQ(state::find(sum(1)), std::nullopt);
}

}  // namespace
}  // namespace zelmor
