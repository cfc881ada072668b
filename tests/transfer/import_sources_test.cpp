// Sources that are not what they seem: the library itself, a file whose
// size reads 0 but which yields bytes, a file that shrinks while it is
// copied. None is stored wrong, and none is passed over without a word.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "import_fixture.h"

namespace zelmor::test {
namespace {

class ImportSources : public ImportRun {
 protected:
  bool noticed(const std::string& ending) {
    for (const std::string& line : the_container().notices().take()) {
      if (line.starts_with("zelmor: ") && line.ends_with(ending)) return true;
    }
    return false;
  }
};

TEST_F(ImportSources, TheLibraryItselfIsNamedAndNotStored) {
  put("a.txt", text_bytes("a"));
  EXPECT_EQ(import({"*.*"}), 0);
  expect_entries({{"A.TXT", text_bytes("a")}});
  EXPECT_TRUE(noticed(": the library itself; not stored"));
}

// /proc/version reads as 0 bytes long, yet yields its text.
TEST_F(ImportSources, AFileWhoseSizeReadsZeroButYieldsBytesIsNeverStoredEmpty) {
  struct stat st {};
  if (::stat("/proc/version", &st) != 0 || st.st_size != 0) GTEST_SKIP() << "no /proc here";
  import({"/proc/version"});
  expect_entries({});
  EXPECT_TRUE(noticed("VERSION: its size reads 0 but it holds bytes; not stored"));
}

// Room is reserved for the size the source had; what it did not fill is
// given back, not left allocated behind the library's end.
TEST_F(ImportSources, ASourceThatShrinksGivesBackItsUnusedRoom) {
  constexpr size_t kSize = 8 << 20;
  put("big.txt", Bytes(kSize, 'x'));
  const std::string source = dir.file("big.txt");
  const auto shrink = [source] { ASSERT_EQ(::truncate(source.c_str(), 10), 0); };
  fault::call_nth(fault::Op::kKernelCopy, 1, shrink);
  fault::call_nth(fault::Op::kRead, 1, shrink);
  EXPECT_EQ(import({"big.txt"}), 0);
  expect_entries({{"BIG.TXT", Bytes(10, 'x')}});
  struct stat st {};
  ASSERT_EQ(::stat(container.c_str(), &st), 0);
  EXPECT_LT(static_cast<int64_t>(st.st_blocks) * 512, st.st_size + (1 << 20));
}

}  // namespace
}  // namespace zelmor::test
