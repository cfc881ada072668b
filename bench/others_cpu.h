// What the rest of the machine did while a row was measured: the CPU time
// the kernel counted on every core (/proc/stat) less this benchmark's own
// and its reaped children's (getrusage), as a share of all the cores' time
// over the same wall time. A row measured while other programs kept the
// machine busy says so beside its figures, so that a contested figure is
// not read as the program's own.
#pragma once

#include <chrono>

namespace bench {

class OthersCpu {
 public:
  // Starts counting from now.
  void start();
  // The share (0 to 1) of all cores' time that other processes used since
  // start(); 0 when /proc/stat cannot be read.
  double share() const;

 private:
  double machine_busy_ = 0;  // seconds of busy CPU on all cores at start()
  double ours_ = 0;          // seconds of CPU this process and its children had used
  std::chrono::steady_clock::time_point wall_;
};

}  // namespace bench
