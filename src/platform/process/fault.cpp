// Armed faults, counted per operation from the moment they are armed. Several
// may be armed at once; each fires once and is then gone. Every write call
// advances the short-write count, whether or not another fault failed it.
#include "platform/process/fault.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace zelmor::fault {
namespace {

struct Armed {
  int remaining;
  int16_t code;
  std::function<void()> action;
};

struct ShortWrite {
  int remaining;
  uint64_t bytes;
};

constexpr size_t kOps = static_cast<size_t>(Op::kCount);

std::array<std::vector<Armed>, kOps> armed;
std::vector<ShortWrite> short_writes;
std::vector<ShortWrite> short_kernel_copies;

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
  armed[static_cast<size_t>(op)].push_back({n, code, {}});
}

void act_nth(Op op, int n, std::function<void()> action) {
  if (n < 1) return;
  armed[static_cast<size_t>(op)].push_back({n, 0, std::move(action)});
}

void short_write_nth(int n, uint32_t bytes) {
  if (n < 1) return;
  short_writes.push_back({n, bytes});
}

void short_kernel_copy_nth(int n, uint64_t bytes) {
  if (n < 1) return;
  short_kernel_copies.push_back({n, bytes});
}

void reset() {
  for (auto& list : armed) list.clear();
  short_writes.clear();
  short_kernel_copies.clear();
}

int16_t take(Op op) {
  auto& list = armed[static_cast<size_t>(op)];
  int16_t code = 0;
  std::vector<std::function<void()>> actions;
  for (auto it = list.begin(); it != list.end();) {
    if (--it->remaining == 0) {
      if (it->action) actions.push_back(std::move(it->action));
      if (code == 0) code = it->code;
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  // Run once the list is settled: an action may itself use the file layer.
  for (const auto& action : actions) action();
  return code;
}

uint32_t take_write_limit(uint32_t count) {
  return static_cast<uint32_t>(take_limit(short_writes, count));
}

uint64_t take_kernel_copy_limit(uint64_t count) {
  return take_limit(short_kernel_copies, count);
}

}  // namespace zelmor::fault
