// The first parameter picks the mode, compared lower-cased; anything that is
// not exactly a mode word is an import request.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/console/backend_headless.h"
#include "shell/exit_report.h"
#include "shell/request.h"
#include "shell/run.h"
#include "support/test_support.h"

namespace zelmor {
namespace dispatch_test {
namespace {

struct Case {
  std::vector<std::string> params;
  const char* shown;  // text the chosen mode writes, or "" when it writes none
  ExitCode code;      // the code the run ends with
  bool template_written;
};

TEST(Dispatch, ModeWordsAndImportRequests) {
  const Case cases[] = {
      {{}, "No Files             press any key...", ExitCode::kNoFiles, false},
      {{"EXPORT"}, "Export All Files?", ExitCode::kNoFiles, false},
      {{"Export"}, "Export All Files?", ExitCode::kNoFiles, false},
      {{"TEMPLATE"}, "", ExitCode::kNone, true},
      {{"templates"}, "", ExitCode::kNoFiles, false},
      {{"export.txt"}, "Importing EXPORT.TXT", ExitCode::kNone, false},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const test::Bytes image = test::fake_image(3000);
    test::write_bytes(dir.file("lib"), test::make_container(image, blank_record()));
    test::write_bytes(dir.file("export.txt"), test::text_bytes("exported words\r\n"));
    ProgramInputs inputs;
    inputs.request = parse_request(c.params);
    inputs.exe_path = dir.file("lib");
    inputs.image_size = static_cast<int64_t>(image.size());
    inputs.verify_image = false;

    HeadlessTerminal terminal;
    const RunOutcome outcome = run_program(inputs, terminal);
    const std::string label = c.params.empty() ? "(none)" : c.params.front();
    EXPECT_EQ(outcome.report, exit_report(c.code)) << label;
    EXPECT_EQ(outcome.status, exit_status(c.code)) << label;
    if (*c.shown) {
      EXPECT_NE(terminal.transcript().find(c.shown), std::string::npos) << label;
    }
    EXPECT_EQ(std::filesystem::exists(dir.file("ZELMOR.EXE")), c.template_written) << label;
  }
}

}  // namespace
}  // namespace dispatch_test
}  // namespace zelmor
