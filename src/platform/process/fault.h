// Fault injection for the file layer: make the n-th call of an operation from
// now fail with a given code, or a write deliver fewer bytes than asked, or
// the process die at the n-th file operation of any kind (a crash point).
// Used by tests to reach every failure row without a broken disk, and every
// instant between two file operations without a race against a kill.
//
// Beside it, the recorder: the file layer tells what each operation changed
// on the disk (which file, where, which bytes), so a test can rebuild every
// state a power cut could leave behind. Nothing is told while no recorder
// is set, and the file layer asks recording() before it gathers anything.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
  kLink,           // a second name for a file (link)
  kChangeMode,     // a file's permission bits changed through its descriptor
  kSyncDirectory,  // a directory's entries synced to the disk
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

// A file as the system tells it apart: device and inode.
struct FileKey {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileKey&) const = default;
  auto operator<=>(const FileKey&) const = default;
};

// What one file operation did to the disk, as a power cut could lose it.
enum class Change {
  kCreate,         // `file` made under the name `path` (empty, mode `mode`)
  kWrite,          // `bytes` written into `file` at `offset`
  kCopy,           // `length` bytes of `source` from `source_offset` copied into `file` at `offset`
  kReserve,        // room for `length` bytes at `offset` reserved; the size stays
  kTruncate,       // `file` cut (or extended) to `offset` bytes
  kRename,         // the name `path` moved to `to`, replacing what `to` named
  kLink,           // `file` given the second name `to`
  kUnlink,         // the name `path` removed
  kChangeMode,     // `file`'s permission bits set to `mode`
  kSyncData,       // `file`'s bytes and size on the disk (fdatasync)
  kSyncFile,       // `file`'s bytes, size and other facts on the disk (fsync)
  kSyncDirectory,  // the entries of the directory `path` on the disk
};

// Names are absolute paths.
struct Recorded {
  Change change = Change::kWrite;
  FileKey file;
  std::string path;
  std::string to;
  int64_t offset = 0;
  int64_t length = 0;
  std::vector<uint8_t> bytes;
  FileKey source;
  int64_t source_offset = 0;
  unsigned mode = 0;
};

// Every operation that changes or syncs a file goes to `recorder` from now
// on, after it succeeded; an empty one stops the recording (reset does too).
void set_recorder(std::function<void(const Recorded&)> recorder);
bool recording();
// Called by the file layer once an operation has done what it tells.
void record(const Recorded& done);

}  // namespace zelmor::fault
