// /proc/stat's first line sums every core's time in clock ticks: user,
// nice, system, idle, iowait, irq, softirq, steal (guest time is already
// inside user). Busy is all but idle and iowait. Steal counts as busy: on a
// shared host it is time another guest took from this machine.
#include "others_cpu.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

double machine_busy_seconds() {
  std::FILE* stat = std::fopen("/proc/stat", "r");
  if (!stat) return -1;
  unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0,
                     steal = 0;
  const int read = std::fscanf(stat, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice,
                               &system, &idle, &iowait, &irq, &softirq, &steal);
  std::fclose(stat);
  if (read < 4) return -1;
  const unsigned long long busy = user + nice + system + irq + softirq + steal;
  return static_cast<double>(busy) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double our_seconds() {
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) +
         seconds(children.ru_stime);
}

}  // namespace

void OthersCpu::start() {
  machine_busy_ = machine_busy_seconds();
  ours_ = our_seconds();
  wall_ = std::chrono::steady_clock::now();
}

double OthersCpu::share() const {
  const double busy = machine_busy_seconds();
  if (busy < 0 || machine_busy_ < 0) return 0;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
  const double cores = static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN));
  const double others = (busy - machine_busy_) - (our_seconds() - ours_);
  return wall > 0 && cores > 0 ? std::clamp(others / (wall * cores), 0.0, 1.0) : 0;
}

}  // namespace bench
