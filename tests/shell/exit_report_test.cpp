// The exit report's lines and the process status for every kind of code.
#include "shell/exit_report.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

TEST(ExitReport, LineAndStatusForEachCode) {
  struct Case {
    // Kept as a plain number so that the table can hold values such as -3 or 400, and so that a
    // failing row prints its code.
    int16_t code;
    const char* report;
    int status;
  };
  // Codes above 100 are reported as the DOS error code minus 100, so 206 shows # 106; 205 has its
  // own text, and 100 itself reports nothing. The status equals a reported code up to 255, where
  // 400 ends. Codes without a message, such as 6, 40 and -3, give status 0.
  const Case cases[] = {
      {0, "Zelmor\n", 0},
      {205, "Zelmor\ninsufficient disk space\n", 205},
      {105, "Zelmor\nfile display DOS error # 5\n", 105},
      {101, "Zelmor\nfile display DOS error # 1\n", 101},
      {206, "Zelmor\nfile display DOS error # 106\n", 206},
      {400, "Zelmor\nfile display DOS error # 300\n", 255},
      {100, "Zelmor\n", 0},
      {1, "Zelmor\nfile read error\n", 1},
      {2, "Zelmor\nfile write error\n", 2},
      {3, "Zelmor\nno files found\n", 3},
      {4, "Zelmor\ncannot run across drives\n", 4},
      {5, "Zelmor\nnot enough disk space. exe may be damaged\n", 5},
      {20, "Zelmor\nfile  ZELMOR.EXE exists on disk\n", 20},
      {90, "Zelmor\nerror internal file\n", 90},
      {50, "Zelmor\nfiles full to 100\n", 50},
      {7, "Zelmor\nchanges not saved: library is read-only\n", 7},
      {8, "Zelmor\ncannot store files: library is read-only\n", 8},
      {6, "Zelmor\n", 0},
      {40, "Zelmor\n", 0},
      {-3, "Zelmor\n", 0},
  };
  for (const auto& c : cases) {
    const auto code = static_cast<ExitCode>(c.code);
    EXPECT_EQ(exit_report(code), c.report) << c.code;
    EXPECT_EQ(exit_status(code), c.status) << c.code;
  }
}

}  // namespace
}  // namespace zelmor
