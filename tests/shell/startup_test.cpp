// Start-up in process: the mode words, the import request, the same-drive
// rule and reading the record of a container in a temporary directory.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/ascii.h"
#include "platform/console/backend_headless.h"
#include "platform/console/console.h"
#include "support/ends_run.h"
#include "support/test_support.h"
#include "transfer/import_request.h"

namespace zelmor {
namespace {

TEST(Startup, ModeWordsCompareWithOnlyAsciiCapitalsLowered) {
  EXPECT_EQ(ascii::lower("EXPORT"), "export");
  EXPECT_EQ(ascii::lower("C:\\Docs\\A*.TXT"), "c:\\docs\\a*.txt");
  // Bytes from 0x80 up pass through unchanged, and so does '[', the character right after 'Z',
  // which pins the upper end of the lowered range.
  EXPECT_EQ(ascii::lower("\x80\xC9Z["), "\x80\xC9z[");
}

TEST(Startup, RequestDirectory) {
  // The directory runs up to and including the last '\', '/' or ':', whichever of them comes last:
  // "/a/b\c*.txt" gives "/a/b\". A request with none of them gives an empty directory.
  const std::pair<const char*, const char*> cases[] = {
      {"c:\\docs\\*.txt", "c:\\docs\\"}, {"a:*.*", "a:"},        {"*.txt", ""},
      {"c:\\docs\\", "c:\\docs\\"},      {"docs/*.md", "docs/"}, {"", ""},
      {"/a/b\\c*.txt", "/a/b\\"},
  };
  for (const auto& [request, directory] : cases) {
    EXPECT_EQ(request_directory_of(request), directory) << request;
  }
}

// run_state is built from console and console from terminal, so these members must stay declared
// in this order.
class StartupRun : public ::testing::Test {
 protected:
  test::TempDir dir;
  HeadlessTerminal terminal;
  Console console{terminal};
  RunState run_state{console};
  int16_t ended_with = 0;  // the pending code, or the code the run ended with
  test::Bytes image = test::fake_image(5000);

  // Writes the library afresh on each call: 5000 bytes of image, the record, then the three bytes
  // "xyz". image_size has to match the image written, as the record follows it directly.
  ProgramInputs inputs(std::vector<std::string> params, const file_record_type& record) {
    test::write_bytes(dir.file("lib"),
                      test::make_container(image, record, test::text_bytes("xyz")));
    ProgramInputs in;
    in.request = parse_request(params);
    in.exe_path = dir.file("lib");
    in.image_size = static_cast<int64_t>(image.size());
    in.verify_image = false;
    return in;
  }

  // Returns -1 when housekeeping ended the run and 0 when it came back. ended_with alone cannot
  // tell the two apart: it takes the end's code in the first case and the pending code in the
  // second.
  int16_t run(const ProgramInputs& in) {
    const std::optional<int16_t> code = test::end_code([&] { housekeeping(run_state, in); });
    ended_with = code.value_or(code_value(run_state.pending));
    return code ? -1 : 0;
  }
};

TEST_F(StartupRun, EmptyContainerWithoutParameterPendsNoFilesFound) {
  EXPECT_EQ(run(inputs({}, blank_record())), 0);
  EXPECT_EQ(ended_with, 3);
  EXPECT_EQ(run_state.container->count(), 0);
  EXPECT_EQ(run_state.container->size(), static_cast<int64_t>(image.size() + kRecordSize + 3));
  EXPECT_TRUE(run_state.buffer.allocated());
  EXPECT_FALSE(console.cursor_visible());
}

TEST_F(StartupRun, ParameterKeepsCaseForTheRequestOnly) {
  EXPECT_EQ(run(inputs({"Docs/NOTES*.TXT", "more"}, blank_record())), 0);
  EXPECT_EQ(ended_with, 0);  // a parameter never pends code 3 here
  EXPECT_EQ(run_state.request.mode(), Mode::kImport);
  EXPECT_EQ(run_state.request.operands, (std::vector<std::string>{"Docs/NOTES*.TXT", "more"}));
}

// Slot 3 stays blank, so the count stops at 2 and D.TXT in slot 4 is not reached. With two entries
// there, code 3 is not pended either.
TEST_F(StartupRun, CountsEntriesUpToTheFirstEmptyName) {
  file_record_type record = blank_record();
  record[1].name.assign("A.TXT       ");
  record[2].name.assign("B.TXT       ");
  record[4].name.assign("D.TXT       ");
  EXPECT_EQ(run(inputs({}, record)), 0);
  EXPECT_EQ(run_state.container->count(), 2);
  EXPECT_EQ(ended_with, 0);
}

TEST_F(StartupRun, ReadFailuresEndWithCodeOne) {
  ProgramInputs in = inputs({}, blank_record());
  // The image alone, without its record.
  test::write_bytes(in.exe_path, image);
  // image_size still says 5000 and the file now ends there, so no byte is left to read a record
  // from.
  EXPECT_EQ(run(in), -1);
  EXPECT_EQ(ended_with, 1);
}

TEST_F(StartupRun, MissingContainerIsAReadError) {
  ProgramInputs in = inputs({}, blank_record());
  in.exe_path = dir.file("nothing-here");
  EXPECT_EQ(run(in), -1);
  EXPECT_EQ(ended_with, 1);
}

// Nowhere to read the library from; the same-drive rule (code 4) is gone.
TEST_F(StartupRun, EmptyProgramPathIsAReadError) {
  ProgramInputs in = inputs({}, blank_record());
  in.exe_path = "";
  EXPECT_EQ(run(in), -1);
  EXPECT_EQ(ended_with, 1);
  EXPECT_FALSE(run_state.buffer.allocated());  // ended before the buffer exists
}

}  // namespace
}  // namespace zelmor
