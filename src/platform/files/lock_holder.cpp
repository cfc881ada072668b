// The user database is read from /etc/passwd itself: the container is one
// static file, and the C library's lookup would load shared modules at run
// time. A user only a directory service knows is named by number.
#include "platform/files/lock_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace zelmor {
namespace {

// Enough for /proc/locks of a busy machine; a longer one is read this far.
constexpr std::streamsize kMostRead = 4 << 20;

// Reads chunk by chunk to the end rather than asking for a size, since files under /proc report a
// size of 0. A file that cannot be opened gives empty text, the same as an empty one.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  char chunk[4096];
  while (in && static_cast<std::streamsize>(text.size()) < kMostRead) {
    in.read(chunk, sizeof chunk);
    // The last read usually comes up short and sets the fail state, yet gcount still tells how
    // many bytes arrived, so they are added before the loop tests the stream.
    text.append(chunk, static_cast<size_t>(in.gcount()));
  }
  return text;
}

// With separator 0, runs of blanks and tabs count as one gap and no field is empty; with a real
// separator empty fields are kept, so "a::b" gives "a", "", "b" and positions stay fixed. The
// views point into the caller's text, which must outlive them.
std::vector<std::string_view> fields(std::string_view line, char separator = 0) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at <= line.size()) {
    if (separator == 0) {
      at = line.find_first_not_of(" \t", at);
      if (at == std::string_view::npos) break;
    }
    size_t end = separator == 0 ? line.find_first_of(" \t", at) : line.find(separator, at);
    if (end == std::string_view::npos) end = line.size();
    out.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Calls visit line by line until it returns true; a last line without a newline is visited too.
template <typename Visit>
void each_line(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (visit(text.substr(0, end))) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

std::optional<unsigned long long> number(std::string_view digits) {
  // Nineteen digits reach at most 9999999999999999999, below the 64-bit limit of
  // 18446744073709551615, so the sum below cannot overflow.
  if (digits.empty() || digits.size() > 19) return std::nullopt;
  unsigned long long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// The real user of a process: the one who started it.
std::optional<unsigned> process_user(pid_t pid) {
  const std::string status = file_text("/proc/" + std::to_string(pid) + "/status");
  std::optional<unsigned> uid;
  each_line(status, [&](std::string_view line) {
    if (!line.starts_with("Uid:")) return false;
    const std::vector<std::string_view> f = fields(line.substr(4));
    if (!f.empty()) {
      // The line lists the real, effective, saved and file-system ids in that order; the first is
      // the real one.
      if (const auto n = number(f[0]); n && *n <= 0xFFFFFFFFull) uid = static_cast<unsigned>(*n);
    }
    return true;
  });
  return uid;
}

}  // namespace

std::optional<int> lock_holding_process(std::string_view locks, unsigned major, unsigned minor,
                                        unsigned long long inode, int this_process) {
  char file[64];
  // Must match the kernel's spelling exactly, as it is compared as text: device numbers in
  // hexadecimal with at least two digits, the inode in decimal. Major 254, minor 0 gives "fe:00:"
  // and the inode.
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major, minor, inode);
  std::optional<int> holder;
  each_line(locks, [&](std::string_view line) {
    // "1: FLOCK  ADVISORY  WRITE 28110 fe:00:10956641 0 EOF"; a waiter reads "1: -> FLOCK ...".
    const std::vector<std::string_view> f = fields(line);
    // The size is tested first, since the later tests index up to f[5]. The arrow of a waiter
    // moves its other fields along by one.
    if (f.size() < 6 || f[1] == "->" || f[5] != file) return false;
    const auto pid = number(f[4]);
    // A pid of -1, shown for a lock tied to an open file description, already fails in number()
    // because of its sign. The upper bound comes before the cast, so the value fits an int.
    if (!pid || *pid == 0 || *pid > 0x7FFFFFFFull || static_cast<int>(*pid) == this_process) {
      return false;
    }
    holder = static_cast<int>(*pid);
    return true;
  });
  return holder;
}

std::string user_name(std::string_view passwd, unsigned uid) {
  std::string name;
  each_line(passwd, [&](std::string_view line) {
    const std::vector<std::string_view> f = fields(line, ':');
    // An id that is not a number gives an empty optional, which equals no uid, so the line is
    // passed over. Where two names share an id, the first listed wins.
    if (f.size() < 3 || f[0].empty() || number(f[2]) != uid) return false;
    name = f[0];
    return true;
  });
  return name.empty() ? "user " + std::to_string(uid) : name;
}

// Goes from file to device and inode, from there to a pid in /proc/locks, then to its user and
// name; a step that finds nothing ends with an empty user.
HeldBy held_by(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {};
  const std::optional<int> pid =
      lock_holding_process(file_text("/proc/locks"), major(st.st_dev), minor(st.st_dev),
                           static_cast<unsigned long long>(st.st_ino), getpid());
  if (!pid) return {};
  const std::optional<unsigned> uid = process_user(*pid);
  if (!uid) return {};
  return {user_name(file_text("/etc/passwd"), *uid)};
}

}  // namespace zelmor
