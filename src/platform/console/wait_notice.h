// A one-line notice for the user while the run waits for something outside
// it (another run's lock). On a shown screen it stands on the bottom row and
// the row's cells are put back when the notice goes; on a teletype, whose
// output is the run's own text, it goes to standard error as a line.
#pragma once

#include <optional>
#include <string_view>

#include "platform/console/console.h"

namespace zelmor {

class WaitNotice {
 public:
  explicit WaitNotice(Console& console) : console_(console) {}
  ~WaitNotice();
  WaitNotice(const WaitNotice&) = delete;
  WaitNotice& operator=(const WaitNotice&) = delete;

  // Shows `text` (code page 437, at most 80 characters) at once.
  void show(std::string_view text);
  bool shown() const { return shown_; }

 private:
  Console& console_;
  bool shown_ = false;
  std::optional<ScreenRow> covered_;  // the bottom row as it was under the notice
  bool covered_notice_ = false;       // whether that row held a notice itself
};

}  // namespace zelmor
