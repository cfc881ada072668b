// Plain host files by host path, for the container's rollback journal and its
// recovery: the few steps that must reach the disk in a known order. Unlike
// DosFile there is no DOS name resolution and no DOS result code; every call
// returns 0 or the errno value of its failure, so a caller can say
// "zelmor: PATH: strerror".
//
// As with DosFile, every call first lets a pending signal end the run, then
// asks the fault seam (fault::Op::kHost*, kSync, kSyncDirectory, kRename, kUnlink,
// kTruncate) whether it is to fail, and only then touches the disk. Transfers loop over partial
// counts and EINTR. Only regular files are ever opened, and a journal file
// never through a symbolic link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor::host {

class HostFile {
 public:
  HostFile() = default;
  ~HostFile();
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  // Creates `path`, which must not exist yet (no file and no link of that
  // name is ever followed or emptied), with exactly the permission bits
  // `mode`, open for writing: one open(O_CREAT|O_EXCL|O_NOFOLLOW).
  [[nodiscard]] int create_exclusive(const std::string& path, unsigned mode);
  // As create_exclusive, at `prefix` followed by six random letters and
  // digits, as mkstemp does: a name somebody else holds is never touched,
  // another one is tried. `path` is the name made.
  [[nodiscard]] int create_unique(const std::string& prefix, unsigned mode, std::string& path);
  // Opens an existing regular file for reading and writing.
  [[nodiscard]] int open_existing(const std::string& path);

  [[nodiscard]] int write_all(const uint8_t* data, size_t count);  // at the current position
  [[nodiscard]] int write_at(int64_t position, const uint8_t* data, size_t count);
  [[nodiscard]] int truncate(int64_t size);
  [[nodiscard]] int sync();       // data, size and mode on the disk (fsync)
  [[nodiscard]] int sync_data();  // data and size on the disk (fdatasync)
  [[nodiscard]] int close();      // the descriptor is gone afterwards whatever the result
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What the system says about a file, for judging whose it is.
struct FileFacts {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t links = 0;
  unsigned uid = 0;
  unsigned gid = 0;
  unsigned mode = 0;  // permission bits with set-id and sticky (07777)
  bool regular = false;
  bool symlink = false;
  int64_t size = 0;
};

// The facts of the file at `path` itself (a link is not followed) and, when
// it is a regular file, at most `limit` of its bytes, read through an
// O_NOFOLLOW descriptor whose own facts are the ones returned. Nothing but a
// regular file is ever opened (a FIFO or a device slipped in is only looked
// at).
[[nodiscard]] int read_own_file(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                                FileFacts& facts);
// `count` bytes at `position` of the regular file at `path` (fewer at its
// end) and the facts of the file they were read from.
[[nodiscard]] int read_range(const std::string& path, int64_t position, size_t count,
                             std::vector<uint8_t>& bytes, FileFacts& facts);
// The names in `directory` that begin with `prefix`.
[[nodiscard]] int names_beginning(const std::string& directory, const std::string& prefix,
                                  std::vector<std::string>& names);
// Moves `from` to `prefix` followed by six random letters and digits,
// never replacing anything; `to` is the name it got.
[[nodiscard]] int rename_unique(const std::string& from, const std::string& prefix,
                                std::string& to);
// Cuts the open file `fd` (another layer's descriptor) to `size` bytes.
[[nodiscard]] int truncate_descriptor(int fd, int64_t size);
// The user this process acts as (its effective uid).
unsigned running_user();
// The characters a unique name's random part is made of.
bool unique_suffix_char(char c);
constexpr size_t kUniqueSuffixLength = 6;
// A fresh random part of a unique name: kUniqueSuffixLength such characters.
std::string unique_suffix();
// Whether `text` is a random part such as unique_suffix makes.
bool is_unique_suffix(std::string_view text);

// Reads at most `limit` bytes of the regular file at `path` into `bytes`
// (fewer when the file is shorter). ENOENT when there is no such file.
[[nodiscard]] int read_small_file(const std::string& path, size_t limit,
                                  std::vector<uint8_t>& bytes);
// Syncs the bytes and size of the regular file at `path` (fsync), through
// a descriptor opened for reading only.
[[nodiscard]] int sync_file(const std::string& path);
// Syncs the directory's entries, so a rename or removal in it survives a
// power cut (disk_sync::directory: a file system that refuses is remembered,
// not failed).
[[nodiscard]] int sync_directory(const std::string& directory);
// Moves `from` to `to` in one step, never replacing a file of that name
// (EEXIST): an existing `to` is someone's and stays as it is.
[[nodiscard]] int rename_file(const std::string& from, const std::string& to);
[[nodiscard]] int remove_file(const std::string& path);
// The permission bits (rwx for user, group, others) of the file at `path`.
[[nodiscard]] int permission_bits(const std::string& path, unsigned& mode);
// The size of the file at `path`, without opening it.
[[nodiscard]] int file_size(const std::string& path, int64_t& size);
// 0 when this process may create and remove files in `directory` (EACCES,
// EROFS, ... otherwise). Root passes whatever the mode bits say.
[[nodiscard]] int directory_writable(const std::string& directory);

}  // namespace zelmor::host
