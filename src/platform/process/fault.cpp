// Armed faults, counted per operation from the moment they are armed. Several
// may be armed at once; each fires once and is then gone. Every write call
// advances the short-write count, whether or not another fault failed it.
// The crash point counts every operation of both families together, as the
// order of calls on the disk is what a crash cuts.
#include "platform/process/fault.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <utility>
#include <vector>

namespace zelmor::fault {
namespace {

struct Armed {
  int remaining;
  int16_t code;
};

struct ShortWrite {
  int remaining;
  uint64_t bytes;
};

constexpr size_t kOps = static_cast<size_t>(Op::kCount);

std::array<std::vector<Armed>, kOps> armed;
std::vector<ShortWrite> short_writes;
std::vector<ShortWrite> short_kernel_copies;
std::array<int, kOps> crash_at{};  // 0: no crash armed for the op

struct Action {
  int remaining;
  std::function<void()> action;
};
std::array<std::vector<Action>, kOps> actions;
int operations = 0;
int die_at = 0;
std::function<void(const Recorded&)> the_recorder;

uint64_t take_limit(std::vector<ShortWrite>& list, uint64_t count) {
  uint64_t limit = count;
  for (auto it = list.begin(); it != list.end();) {
    if (--it->remaining == 0) {
      limit = std::min(limit, it->bytes);
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  return limit;
}

}  // namespace

void fail_nth(Op op, int n, int16_t code) {
  if (n < 1) return;
  armed[static_cast<size_t>(op)].push_back({n, code});
}

void short_write_nth(int n, uint32_t bytes) {
  if (n < 1) return;
  short_writes.push_back({n, bytes});
}

void short_kernel_copy_nth(int n, uint64_t bytes) {
  if (n < 1) return;
  short_kernel_copies.push_back({n, bytes});
}

void crash_nth(Op op, int n) {
  if (n < 1) return;
  crash_at[static_cast<size_t>(op)] = n;
}

void call_nth(Op op, int n, std::function<void()> action) {
  if (n < 1) return;
  actions[static_cast<size_t>(op)].push_back({n, std::move(action)});
}

void die_at_operation(int n) {
  operations = 0;
  die_at = n > 0 ? n : 0;
}

int operations_seen() {
  return operations;
}

void reset() {
  the_recorder = nullptr;
  crash_at.fill(0);
  for (auto& list : actions) list.clear();
  operations = 0;
  die_at = 0;
  for (auto& list : armed) list.clear();
  short_writes.clear();
  short_kernel_copies.clear();
}

int16_t take(Op op) {
  int& crash = crash_at[static_cast<size_t>(op)];
  if (crash > 0 && --crash == 0) std::raise(SIGKILL);
  std::vector<std::function<void()>> now;
  auto& due = actions[static_cast<size_t>(op)];
  for (auto it = due.begin(); it != due.end();) {
    if (--it->remaining == 0) {
      now.push_back(std::move(it->action));
      it = due.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& action : now) action();  // after the list is settled: an action may arm more
  if (++operations == die_at) std::raise(SIGKILL);
  auto& list = armed[static_cast<size_t>(op)];
  int16_t code = 0;
  for (auto it = list.begin(); it != list.end();) {
    if (--it->remaining == 0) {
      if (code == 0) code = it->code;
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  return code;
}

uint32_t take_write_limit(uint32_t count) {
  return static_cast<uint32_t>(take_limit(short_writes, count));
}

uint64_t take_kernel_copy_limit(uint64_t count) {
  return take_limit(short_kernel_copies, count);
}

void set_recorder(std::function<void(const Recorded&)> recorder) {
  the_recorder = std::move(recorder);
}

bool recording() {
  return static_cast<bool>(the_recorder);
}

void record(const Recorded& done) {
  if (the_recorder) the_recorder(done);
}

}  // namespace zelmor::fault
