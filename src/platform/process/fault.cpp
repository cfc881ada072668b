// Armed faults, counted per operation from the moment they are armed. Several
// may be armed at once; each fires once and is then gone. Every write call
// advances the short-write count, whether or not another fault failed it.
#include "platform/process/fault.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zelmor::fault {
namespace {

struct Armed {
  int remaining;
  int16_t code;
};

struct ShortWrite {
  int remaining;
  uint32_t bytes;
};

constexpr size_t kOps = static_cast<size_t>(Op::Truncate) + 1;

std::array<std::vector<Armed>, kOps> armed;
std::vector<ShortWrite> short_writes;

}  // namespace

void fail_nth(Op op, int n, int16_t code) {
  if (n < 1) return;
  armed[static_cast<size_t>(op)].push_back({n, code});
}

void short_write_nth(int n, uint32_t bytes) {
  if (n < 1) return;
  short_writes.push_back({n, bytes});
}

void reset() {
  for (auto& list : armed) list.clear();
  short_writes.clear();
}

int16_t take(Op op) {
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
  uint32_t limit = count;
  for (auto it = short_writes.begin(); it != short_writes.end();) {
    if (--it->remaining == 0) {
      limit = std::min(limit, it->bytes);
      it = short_writes.erase(it);
    } else {
      ++it;
    }
  }
  return limit;
}

}  // namespace zelmor::fault
