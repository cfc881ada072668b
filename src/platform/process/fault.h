// Fault injection for the file layer: make the n-th call of an operation from
// now fail with a given code, or a write deliver fewer bytes than asked, or
// the process die at the n-th file operation of any kind (a crash point).
// Used by tests to reach every failure row without a broken disk, and every
// instant between two file operations without a race against a kill.
#pragma once

#include <cstdint>
#include <functional>

namespace zelmor::fault {

// The DOS file operations, then the plain host-file primitives
// (host_file.h). The two families count apart, so arming one never shifts
// which call of the other fails; a host primitive takes the armed code as an
// errno value.
enum class Op {
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kSeek,
  kSize,
  kClose,
  kErase,
  kGetTime,
  kSetTime,
  kHostCreate,
  kHostOpen,
  kHostRead,
  kHostWrite,
  kSync,
  kRename,
  kUnlink,
  kTruncate,
  kReserve,     // reserving room for a file's bytes
  kKernelCopy,  // one copy call inside the kernel (copy_file_range, sendfile)
  // One step of a write-open's wait for a file being started (busy); an
  // armed code ends the wait as the end of its window does.
  kBusyWait,
  kLink,        // a second name for a file (link)
  kChangeMode,  // a file's permission bits changed through its descriptor
  kCount
};

// The n-th (1 = next) call of `op` fails with `code` and does nothing.
void fail_nth(Op op, int n, int16_t code);
// The n-th write writes only `bytes` of its data and reports 101.
void short_write_nth(int n, uint32_t bytes);
// The n-th copy call inside the kernel is asked for at most `bytes`, so it
// returns short as the kernel may; it is no failure.
void short_kernel_copy_nth(int n, uint64_t bytes);
// The n-th call of `op` from now kills the process with SIGKILL before it
// does anything: a crash at a counted point, for tests that run the code in
// a child process and look at what the crash left.
void crash_nth(Op op, int n);
// The n-th call of `op` from now first runs `action` (which may change the
// world around the run, as another process could at that instant), then goes
// on as armed.
void call_nth(Op op, int n, std::function<void()> action);
// Crash point: the process is killed (SIGKILL: no handler runs, nothing is
// flushed) at the n-th file operation from now, of any kind, before that
// operation does anything. 0 disarms it.
void die_at_operation(int n);
// File operations of any kind since the last reset (or crash point armed):
// a run that completes under crash point n with fewer than n has no n-th.
int operations_seen();
void reset();

// Called by the file layer: returns the injected code for this call, or 0.
[[nodiscard]] int16_t take(Op op);
// Called by the file layer for a write of `count` bytes: the number to write
// (count when no short write is injected for this call).
uint32_t take_write_limit(uint32_t count);
// Called by the file layer before a copy inside the kernel of `count` bytes.
uint64_t take_kernel_copy_limit(uint64_t count);

}  // namespace zelmor::fault
