// The report texts of every code, in one table. Codes above 100 that the
// table does not hold are DOS errors met while showing a stored file.
#include "shell/exit_report.h"

#include "shell/exit_status.h"

namespace zelmor {
namespace {

// Turns a pending exit code into its message line, the printed report and the process status.
// Report and status both ask exit_message, so a code without a line also ends with status 0.
// run_ending lets the mode's own endings decide first and falls back on these shared rules.
constexpr ReportRow kReports[] = {
    {ExitCode::kReadError, "file read error"},
    {ExitCode::kWriteError, "file write error"},
    {ExitCode::kNoFiles, "no files found"},
    {ExitCode::kAcrossDrives, "cannot run across drives"},
    {ExitCode::kExeDamaged, "not enough disk space. exe may be damaged"},
    {ExitCode::kReadOnlyUnsaved, "changes not saved: library is read-only"},
    {ExitCode::kReadOnlyLibrary, "cannot store files: library is read-only"},
    {ExitCode::kTemplateExists, "file  ZELMOR.EXE exists on disk"},
    {ExitCode::kWaitTimedOut, "library in use: gave up waiting"},
    {ExitCode::kFilesFull, "files full to 100"},
    {ExitCode::kInternalFile, "error internal file"},
    {ExitCode::kInsufficientDiskSpace, "insufficient disk space"},
};

}  // namespace

std::span<const ReportRow> report_rows() {
  return kReports;
}

std::optional<std::string> exit_message(ExitCode code) {
  for (const ReportRow& report : kReports) {
    if (report.code == code) return report.text;
  }
  // Reached only when no row matched, so a table code above 100 keeps its own text; an unlisted
  // 105 gives "file display DOS error # 5".
  if (code_value(code) > 100)
    return "file display DOS error # " + std::to_string(code_value(code) - 100);
  return std::nullopt;
}

std::string exit_report(ExitCode code) {
  std::string report = "Zelmor\n";
  if (auto line = exit_message(code)) report += *line + "\n";
  return report;
}

int exit_status(ExitCode code) {
  if (!exit_message(code)) return kStatusDone;
  const int16_t value = code_value(code);
  // A parent normally sees only the low eight bits of a status, so 256 would arrive as 0; here it
  // becomes 255.
  return value > kLargestStatus ? kLargestStatus : value;
}

RunEnding run_ending(const CommandRow& row, ExitCode code) {
  for (const CodeEnding& ending : row.endings) {
    if (ending.code != code) continue;
    // A null report overrides the status alone: the text still comes from exit_message and may be
    // none.
    return {ending.status,
            ending.report ? std::optional<std::string>(ending.report) : exit_message(code)};
  }
  return {exit_status(code), exit_message(code)};
}

}  // namespace zelmor
