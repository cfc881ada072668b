#include "shell/exit_report.h"

namespace zelmor {

std::optional<std::string> exit_message(int16_t err_msg) {
  if (err_msg == 205) return "insufficient disk space";
  if (err_msg > 100) return "file display DOS error # " + std::to_string(err_msg - 100);
  switch (err_msg) {
    case 1:
      return "file read error";
    case 2:
      return "file write error";
    case 3:
      return "no files found";
    case 4:
      return "cannot run across drives";
    case 5:
      return "not enough disk space. exe may be damaged";
    case 20:
      return "file  ZELMOR.EXE exists on disk";
    case 90:
      return "error internal file";
    case 50:
      return "files full to 100";
    default:
      return std::nullopt;
  }
}

std::string exit_report(int16_t err_msg) {
  std::string report = "Zelmor\n";
  if (auto line = exit_message(err_msg)) report += *line + "\n";
  return report;
}

int exit_status(int16_t err_msg) {
  if (!exit_message(err_msg)) return 0;
  return err_msg > 255 ? 255 : err_msg;
}

}  // namespace zelmor
