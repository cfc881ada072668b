// The one way the runs without a screen (the options, a misused command
// line) write to standard error. A full-screen run keeps its lines in
// Notices until the terminal is given back (run.cpp); here no screen is up
// for a line to land in, so each goes out at once, in the order it is said.
// Lines that quote a library's names, a path or a system's reason go out as
// shown_text shows them, as the screen run's do.
#pragma once

#include <cstdio>
#include <string_view>

#include "store/notices.h"

namespace zelmor {

class OptionStderr {
 public:
  explicit OptionStderr(std::FILE* err = stderr) : err_(err) {}

  // One whole line as given, without its line end ("zelmor: no files found").
  void say(std::string_view line);
  // "zelmor: " and `text` as shown_text shows it (a failure's "PATH: reason").
  void say_shown(std::string_view text);
  // Every line `notices` holds, each as shown_text shows it.
  void say_notices(Notices& notices);
  // Whole lines with their line ends, as given (the usage text).
  void write(std::string_view text);

 private:
  std::FILE* err_;
};

}  // namespace zelmor
