// A run on a library this user cannot write: it starts, its modes that only
// read work, and every failure names the file and the reason for standard
// error beside the report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/console/backend_headless.h"
#include "platform/files/io_result.h"
#include "platform/process/fault.h"
#include "shell/request.h"
#include "shell/run.h"
#include "support/container_builder.h"
#include "support/test_support.h"

namespace zelmor {
namespace read_only_library_test {
namespace {

struct Case {
  const char* what;
  std::vector<std::string> params;
  std::vector<keys::KeyEvent> keys;
  const char* report;
  int status;
  bool reason;  // a line for standard error
};

TEST(ReadOnlyLibrary, ModesAndReports) {
  const keys::KeyEvent right = keys::extended(keys::kRight);
  const Case cases[] = {
      {"catalogue, nothing changed", {}, {27}, "Zelmor\n", 0, false},
      {"catalogue, a description typed",
       {},
       {right, 'a', 13, 27},
       "Zelmor\nchanges not saved: library is read-only\n",
       7,
       true},
      {"export", {"export"}, {'y', 'x'}, "Zelmor\n", 0, false},
      {"template", {"template"}, {}, "Zelmor\n", 0, false},
      {"import", {"a.txt"}, {'x'}, "Zelmor\ncannot store files: library is read-only\n", 8, true},
      // A removal or renaming is shown for the session and not saved.
      {"catalogue, an entry removed",
       {},
       {keys::extended(keys::kDelete), 'y', 27},
       "Zelmor\nchanges not saved: library is read-only\n",
       7,
       true},
      {"catalogue, an entry renamed",
       {},
       {keys::extended(keys::kF6), 8, 8, 8, 8, 8, 'C', '.', 'T', 'X', 'T', 13, 27},
       "Zelmor\nchanges not saved: library is read-only\n",
       7,
       true},
      {"replace",
       {"--replace", "a.txt"},
       {'x'},
       "Zelmor\ncannot store files: library is read-only\n",
       8,
       true},
      {"update",
       {"--update", "a.txt"},
       {'x'},
       "Zelmor\ncannot store files: library is read-only\n",
       8,
       true},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const test::Bytes image = test::fake_image(3000);
    test::write_bytes(dir.file("lib"),
                      test::build_container(image, {test::stored_entry(test::padded_name("B.TXT"),
                                                                       test::text_bytes("b\r\n"))})
                          .bytes);
    chmod(dir.file("lib").c_str(), 0555);
    test::write_bytes(dir.file("a.txt"), test::text_bytes("a\r\n"));
    const test::Bytes before = test::read_bytes(dir.file("lib"));
    ProgramInputs inputs;
    inputs.request = parse_request(c.params);
    inputs.exe_path = dir.file("lib");
    inputs.image_size = static_cast<int64_t>(image.size());
    inputs.verify_image = false;

    HeadlessTerminal terminal;
    for (const keys::KeyEvent key : c.keys) terminal.type({key});
    const RunOutcome outcome = run_program(inputs, terminal);
    EXPECT_EQ(outcome.report, c.report) << c.what;
    EXPECT_EQ(outcome.status, c.status) << c.what;
    EXPECT_EQ(outcome.reason_line,
              c.reason ? "zelmor: " + dir.file("lib") + ": Permission denied\n" : "")
        << c.what;
    EXPECT_EQ(test::read_bytes(dir.file("lib")), before) << c.what;
  }
}

// Error 1 on a source that cannot be opened names the source.
TEST(FailureReason, AnUnreadableSourceIsNamed) {
  test::TempDir dir;
  const test::Bytes image = test::fake_image(3000);
  test::write_bytes(dir.file("lib"), test::make_container(image, blank_record()));
  test::write_bytes(dir.file("a.txt"), test::text_bytes("a\r\n"));
  ProgramInputs inputs;
  inputs.request = parse_request({"a.txt"});
  inputs.exe_path = dir.file("lib");
  inputs.image_size = static_cast<int64_t>(image.size());
  inputs.verify_image = false;
  HeadlessTerminal terminal;
  fault::fail_nth(fault::Op::kOpen, 3, io::kAccessDenied);  // 1-2: the container read twice
  const RunOutcome outcome = run_program(inputs, terminal);
  fault::reset();
  EXPECT_EQ(outcome.report, "Zelmor\nfile read error\n");
  // An injected failure comes before the name is resolved: it names the
  // source as found.
  EXPECT_EQ(outcome.reason_line, "zelmor: A.TXT: Permission denied\n");
}

}  // namespace
}  // namespace read_only_library_test
}  // namespace zelmor
