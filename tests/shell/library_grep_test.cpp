// The library grep: matching lines of every stored text as NAME:LINE:text,
// in the record's order, case ignored in both encodings, each line as the
// reader shows it; the exit status; a read-only container; an unreadable
// one; a line larger than the memory the run may take.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "shell/exit_status.h"
#include "shell/process.h"
#include "shell/run.h"
#include "store/record.h"
#include "support/container_builder.h"
#include "support/test_support.h"
#include "text/text_grep.h"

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
    ProgramInputs inputs;
    inputs.request = parse_request({"--grep", text});
    inputs.exe_path = path();
    inputs.image_size = static_cast<int64_t>(fake_image().size());
    inputs.verify_image = false;
    const int status = run_without_screen(inputs, out, err).status;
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

// Each line printed as the reader shows it: a formatted manual page's
// struck-over letters as the letters (wide ones too), marks on their
// letters, and what the reader shows as a blank or as nothing (a byte 8
// that strikes nothing over, a control) made visible, never sent.
TEST_F(LibraryGrep, LinesArePrintedAsTheReaderShowsThem) {
  const struct {
    const char* text;
    const char* word;
    const char* printed;
  } kCases[] = {
      {"N\bNA\bAM\bME\bE\r\n     _\bl_\bs - list\r\n", "name", "NAME"},
      {"_\bl_\bs - list\n", "ls", "ls - list"},
      {"\xE5\x90\x8D\b\b\xE5\x90\x8D\xE5\x89\x8D\b\b\xE5\x89\x8D __\b\b\xE8\xAA\xAC\n",
       "\xE5\x90\x8D\xE5\x89\x8D", "\xE5\x90\x8D\xE5\x89\x8D \xE8\xAA\xAC"},
      {"x_\b\xE4\xB8\xADy\n", "x\xE4\xB8\xAD", "x\xE4\xB8\xADy"},
      {"cafe\xCC\x81 \xC3\xA9t\xC3\xA9\n", "caf\xC3\xA9", "cafe\xCC\x81 \xC3\xA9t\xC3\xA9"},
      {"a\bb and \b\x01 \x1b[1m \xC3\xA9\n", "and", "a^Hb and ^H^A ^[[1m \xC3\xA9"},
      {"caf\x82 \x1b bold: B\bB\n", "bold", "caf\xC3\xA9 ^[ bold: B"},
      {"\xEF\xBB\xBFopening mark\n", "opening", "opening mark"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    store({stored_entry(padded_name("MAN.TXT"), text_bytes(c.text))});
    EXPECT_EQ(grep(c.word).out, std::string("MAN.TXT:1:") + c.printed + "\n");
  }
}

// A line longer than 65536 bytes is printed as its first 65536 bytes and its
// length, its line feed not counted; a character those bytes cut short at
// their end is left out.
TEST_F(LibraryGrep, ALineLongerThanTheBoundIsPrintedCut) {
  const std::string head(kMostLineBytes - 1, 'x');
  const std::string tail(9000, 'y');
  store({stored_entry(padded_name("LONG.TXT"), text_bytes("\xEF\xBB\xBFshort\n" + head +
                                                          "\xC3\xA9" + tail + "word\r\nafter\n"))});
  const size_t length = head.size() + 2 + tail.size() + 4 + 1;
  EXPECT_EQ(grep("word").out,
            "LONG.TXT:2:" + head + " [line cut: " + std::to_string(length) + " bytes]\n");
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

// --grep in bounded memory: the built container under an address-space
// limit far below the size of a text that is one line (a sparse file of NUL
// bytes, read at the speed of memory), the word only at its end. It finds
// the word and prints the line cut with its whole length, where holding the
// line would have run out of memory.
constexpr int32_t kLineBytes = 96 << 20;     // one line, its line feed the text's last byte
constexpr long kAddressSpaceKib = 64 << 10;  // the run's limit: two thirds of the line
constexpr char kWord[] = "NEEDLE\n";

#ifdef __SANITIZE_ADDRESS__
constexpr bool kSanitized = true;  // the sanitizers reserve terabytes of address space
#else
constexpr bool kSanitized = false;
#endif

TEST(GrepMemory, ALineLargerThanTheMemoryAllowedIsSearchedAndPrintedCut) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit cannot hold the sanitizers' shadow";
  TempDir dir;
  const Bytes image = read_bytes(ZELMOR_IMAGE);
  file_record_type record = blank_record();
  record[1].name.assign(padded_name("BIG.TXT"));
  record[1].size = kLineBytes;
  record[1].offset = kLineBytes;  // counted back from the container's end
  const std::string lib = dir.file("LIB");
  write_bytes(lib, make_container(image, record, text_bytes("x")));
  // The rest of the text is a hole, but for the word at its end.
  const off_t end = static_cast<off_t>(image.size() + kRecordSize) + kLineBytes;
  const int fd = open(lib.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, end), 0);
  const auto word = static_cast<ssize_t>(sizeof kWord - 1);
  ASSERT_EQ(pwrite(fd, kWord, static_cast<size_t>(word), end - word), word);
  ASSERT_EQ(close(fd), 0);
  ASSERT_EQ(chmod(lib.c_str(), 0755), 0);

  const ProcessResult result = run_process(
      "/bin/sh",
      "-c 'ulimit -v " + std::to_string(kAddressSpaceKib) + " && exec ./LIB --grep needle'",
      dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
  std::string expected = "BIG.TXT:1:x";
  for (size_t k = 1; k < kMostLineBytes; ++k) expected += "^@";
  expected += " [line cut: " + std::to_string(kLineBytes - 1) + " bytes]\n";
  EXPECT_EQ(result.out, expected);
}

// Memory that runs out all the same (here a pattern whose tables cannot be
// had) ends the run with its line and status 1, never an abort.
TEST(GrepMemory, MemoryRunningOutEndsTheRunWithItsLine) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit cannot hold the sanitizers' shadow";
  TempDir dir;
  const std::string lib = dir.file("LIB");
  write_bytes(lib, build_container(read_bytes(ZELMOR_IMAGE),
                                   {stored_entry(padded_name("A.TXT"), text_bytes("a line\n"))})
                       .bytes);
  ASSERT_EQ(chmod(lib.c_str(), 0755), 0);
  const ProcessResult result = run_process(
      "/bin/sh", "-c 'ulimit -v 16384 && exec ./LIB --grep \"$(printf %0120000d 0)\"'", dir.path());
  EXPECT_EQ(result.status, kStatusFailed);
  EXPECT_EQ(result.err, "zelmor: out of memory\n");
}

}  // namespace
}  // namespace zelmor::test
