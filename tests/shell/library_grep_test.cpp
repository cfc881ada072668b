// The library grep: matching lines of every stored text as NAME:LINE:text,
// in the record's order, case ignored in both encodings; the exit status;
// a read-only container; an unreadable one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "shell/options.h"
#include "support/container_builder.h"
#include "support/test_support.h"

namespace zelmor::test {
namespace {

struct Grepped {
  int status;
  std::string out;
  std::string err;
};

std::string contents(std::FILE* f) {
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
  std::fclose(f);
  return s;
}

class LibraryGrep : public ::testing::Test {
 protected:
  void store(const std::vector<StoredEntry>& entries) {
    write_bytes(path(), build_container(fake_image(), entries).bytes);
  }
  Grepped grep(const std::string& text) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    OptionLibrary library;
    library.path = path();
    library.image_size = static_cast<int64_t>(fake_image().size());
    const int status = run_grep_option(library, text, out, err);
    return Grepped{status, contents(out), contents(err)};
  }
  std::string path() const { return dir.file("LIB.EXE"); }
  TempDir dir;
};

TEST_F(LibraryGrep, EveryMatchingLineOfEveryTextInRecordOrder) {
  store({stored_entry(padded_name("NOTES.TXT"), text_bytes("alpha\r\nBeta one\r\ngamma")),
         stored_entry(padded_name("CAFE.TXT"), text_bytes("caf\x82\nCAF\x90 BETA\n")),
         stored_entry(padded_name("U.TXT"), text_bytes("\xC3\xA9t\xC3\xA9\n\xC3\x89T\xC3\x89\n"))});
  // Lines are decoded (code page 437 here) and lose a DOS line end.
  EXPECT_EQ(grep("beta").out, "NOTES.TXT:2:Beta one\nCAFE.TXT:2:CAF\xC3\x89 BETA\n");
  EXPECT_EQ(grep("CAF\xC3\xA9").out, "CAFE.TXT:1:caf\xC3\xA9\nCAFE.TXT:2:CAF\xC3\x89 BETA\n");
  EXPECT_EQ(grep("\xC3\x89t\xC3\xA9").out,
            "U.TXT:1:\xC3\xA9t\xC3\xA9\nU.TXT:2:\xC3\x89T\xC3\x89\n");
  EXPECT_EQ(grep("gamma").status, 0);
  const Grepped none = grep("delta");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
}

// A received library's name and lines reach the output with every control
// made visible; a TAB inside a line stays.
TEST_F(LibraryGrep, StoredControlsAreShownNeverSent) {
  store({stored_entry("\x1B]0;PWN\x07\x1B[2J", text_bytes("pwn\x1B]0;X\x07\tend\xC2\x9B"
                                                          "2J\n"))});
  const Grepped g = grep("pwn");
  EXPECT_EQ(g.status, 0);
  EXPECT_EQ(g.out, "^[]0;PWN^G^[[2J:1:pwn^[]0;X^G\tendM-^[2J\n");
}

// A direction override would make the line read as something it is not; a
// zero-width joiner is part of the words of a text and stays.
TEST_F(LibraryGrep, HidingFormatCharactersAreSpelledOutAndJoinersStay) {
  store({stored_entry(padded_name("A.TXT"),
                      text_bytes("pay \u202Etxt.exe\u202C to \u200Bbob\uFEFF \u2067x\u2069 "
                                 "\U0001F469\u200D\U0001F4BB \u200Cy\u200E\u200F\n"))});
  const Grepped g = grep("pay");
  EXPECT_EQ(g.status, 0);
  EXPECT_EQ(g.out,
            "A.TXT:1:pay <U+202E>txt.exe<U+202C> to <U+200B>bob<U+FEFF> <U+2067>x<U+2069> "
            "\U0001F469\u200D\U0001F4BB \u200Cy\u200E\u200F\n");
}

TEST_F(LibraryGrep, ReadOnlyContainerIsReadAndLeftAsItWas) {
  store({stored_entry(padded_name("A.TXT"), text_bytes("one\ntwo\n"))});
  const Bytes before = read_bytes(path());
  ASSERT_EQ(chmod(path().c_str(), 0444), 0);
  EXPECT_EQ(grep("TWO").out, "A.TXT:2:two\n");
  EXPECT_EQ(read_bytes(path()), before);
}

TEST_F(LibraryGrep, MissingContainerIsNamedAndStatusTwo) {
  const Grepped g = grep("x");
  EXPECT_EQ(g.status, 2);
  EXPECT_NE(g.err.find("LIB.EXE"), std::string::npos);
}

}  // namespace
}  // namespace zelmor::test
