// Plain host files by host path, for the container's rollback journal and its
// recovery: the few steps that must reach the disk in a known order. Unlike
// DosFile there is no DOS name resolution and no DOS result code; every call
// returns 0 or the errno value of its failure, so a caller can say
// "zelmor: PATH: strerror".
//
// As with DosFile, every call first lets a pending signal end the run, then
// asks the fault seam (Op::Host*, Sync, Rename, Unlink, Truncate) whether it
// is to fail, and only then touches the disk. Transfers loop over partial
// counts and EINTR. Only regular files are ever opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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
  // `mode`, open for writing.
  int create_exclusive(const std::string& path, unsigned mode);
  // Opens an existing regular file for reading and writing.
  int open_existing(const std::string& path);

  int write_all(const uint8_t* data, size_t count);  // at the current position
  int write_at(int64_t position, const uint8_t* data, size_t count);
  int truncate(int64_t size);
  int sync();   // data and size on the disk (fsync)
  int close();  // the descriptor is gone afterwards whatever the result
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Reads at most `limit` bytes of the regular file at `path` into `bytes`
// (fewer when the file is shorter). ENOENT when there is no such file.
int read_small_file(const std::string& path, size_t limit, std::vector<uint8_t>& bytes);
// Syncs the directory's entries, so a rename or removal in it survives a
// power cut.
int sync_directory(const std::string& directory);
// Moves `from` to `to` in one step, never replacing a file of that name
// (EEXIST): an existing `to` is someone's and stays as it is.
int rename_file(const std::string& from, const std::string& to);
int remove_file(const std::string& path);
// The permission bits (rwx for user, group, others) of the file at `path`.
int permission_bits(const std::string& path, unsigned& mode);
// The size of the file at `path`, without opening it.
int file_size(const std::string& path, int64_t& size);
// 0 when this process may create and remove files in `directory` (EACCES,
// EROFS, ... otherwise). Root passes whatever the mode bits say.
int directory_writable(const std::string& directory);

}  // namespace zelmor::host
