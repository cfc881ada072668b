// The reading state through whole runs: F3's choice and the page a text was
// left on are kept in a library the user can write, and in the user's
// reading-state file for one they cannot, where reading never ends the run
// with "changes not saved"; a text whose checksum is not known keeps
// nothing there, and a home that takes no file says nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files/checksum.h"
#include "shell/request.h"
#include "shell/run.h"
#include "store/container.h"
#include "support/container_builder.h"
#include "support/recording_terminal.h"
#include "support/test_support.h"

namespace zelmor {
namespace reading_state_run_test {
namespace {

test::Bytes operator+(test::Bytes a, const test::Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr keys::KeyEvent kF3 = keys::extended(keys::kF3);
constexpr keys::KeyEvent kPgDn = keys::extended(keys::kPgDn);
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;

// Three pages of Latin-1: the guess is code page 437, F3 once reaches Latin-1.
test::Bytes latin1_text() {
  std::string text;
  for (int n = 0; n < 60; ++n) text += "caf\xE9 " + std::to_string(n) + "\r\n";
  return test::text_bytes(text);
}

class ReadingStateRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.file("home"));
    test::StoredEntry known = test::stored_entry(test::padded_name("CAFE.TXT"), latin1_text());
    known.real_name = "café.txt";
    test::StoredEntry unknown =
        test::stored_entry(test::padded_name("OLD.TXT"), latin1_text() + test::text_bytes("x"));
    unknown.checksum_known = false;
    test::write_bytes(lib(), test::build_library(image, {known, unknown}).bytes);
  }
  std::string lib() const { return dir.file("lib"); }
  std::string state_file() const { return dir.file("state/zelmor/reading-state"); }

  // The catalogue run with these keys; `reader_row2` gets row 2 of the
  // reader's first screen.
  RunOutcome run(std::initializer_list<keys::KeyEvent> keys, std::string* reader_row2 = nullptr) {
    ProgramInputs inputs;
    inputs.request = parse_request({});
    inputs.exe_path = lib();
    inputs.image_size = static_cast<int64_t>(image.size());
    inputs.verify_image = false;
    test::RecordingTerminal terminal;
    terminal.type(keys);
    RunOutcome outcome = run_program(inputs, terminal);
    if (reader_row2 != nullptr) *reader_row2 = screen_text(terminal.screens.at(1), 2, 1, 13);
    return outcome;
  }

  ReadingState in_library(int k) const {
    Container container(lib(), static_cast<int64_t>(image.size()));
    container.read_or_end_run();
    return container.entry(k).reading;
  }

  std::string state_text() const {
    if (!std::filesystem::exists(state_file())) return "";
    const test::Bytes bytes = test::read_bytes(state_file());
    return std::string(bytes.begin(), bytes.end());
  }

  test::TempDir dir;
  const test::OwnHome home{dir.file("home"), dir.file("state")};
  const test::Bytes image = test::fake_image(3000);
};

TEST_F(ReadingStateRun, AWritableLibraryKeepsTheChoiceAndThePageLeft) {
  std::string row2;
  const RunOutcome first = run({kEnter, kF3, kPgDn, kEscape, kEscape}, &row2);
  EXPECT_EQ(first.status, 0) << first.report;
  EXPECT_EQ(row2, std::string(13, ' ')) << "the guess, code page 437, is not named";
  const ReadingState kept = in_library(1);
  EXPECT_EQ(kept.encoding, ChosenEncoding::kLatin1);
  EXPECT_GT(kept.offset, 0);
  EXPECT_FALSE(std::filesystem::exists(state_file())) << "a library that takes it keeps it";

  const RunOutcome second = run({kEnter, kEscape, kEscape}, &row2);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(row2, "Latin-1      ") << "F3 needs no pressing again";
}

TEST_F(ReadingStateRun, AReadOnlyLibraryKeepsItInTheUsersFileAndEndsWell) {
  ASSERT_EQ(chmod(lib().c_str(), 0555), 0);
  const test::Bytes before = test::read_bytes(lib());
  const RunOutcome first = run({kEnter, kF3, kPgDn, kEscape, kEscape});
  EXPECT_EQ(first.status, 0) << first.report;
  EXPECT_EQ(first.report, "Zelmor\n");
  EXPECT_EQ(test::read_bytes(lib()), before);
  const std::string sum = checksum_hex(checksum128(latin1_text()));
  const std::string text = state_text();
  ASSERT_EQ(text.substr(0, 33), sum + "\t") << text;
  EXPECT_EQ(text.substr(text.size() - 9), "\tlatin-1\n") << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);

  std::string row2;
  const RunOutcome second = run({kEnter, kEscape, kEscape}, &row2);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(row2, "Latin-1      ");
  EXPECT_EQ(state_text(), sum + "\t0\tlatin-1\n") << "left on page 1 this time";

  // A text without a known checksum keeps none.
  const std::string kept = state_text();
  const RunOutcome unknown = run({keys::extended(keys::kDown), kEnter, kF3, kEscape, kEscape});
  EXPECT_EQ(unknown.status, 0);
  EXPECT_EQ(state_text(), kept);
}

TEST_F(ReadingStateRun, AHomeThatTakesNoFileKeepsNothingAndSaysNothing) {
  ASSERT_EQ(chmod(lib().c_str(), 0555), 0);
  std::filesystem::create_directory(dir.file("state"));
  test::write_bytes(dir.file("state/zelmor"), test::text_bytes("a file, no directory"));
  const RunOutcome outcome = run({kEnter, kF3, kPgDn, kEscape, kEscape});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.report, "Zelmor\n");
  EXPECT_EQ(outcome.notices, "");
  EXPECT_EQ(outcome.reason_line, "");
}

}  // namespace
}  // namespace reading_state_run_test
}  // namespace zelmor
