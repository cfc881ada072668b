// The file layer's side of the recorder (fault.h): each function tells what
// one operation that has just succeeded did to the disk, with the file by
// its identity and names as absolute paths. Each returns at once while no
// recorder is set, so the file layer pays nothing for it outside tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelmor::recorded {

// The descriptor's position now, to be told with a write that moves it; 0
// while nothing is recorded.
int64_t position(int fd);

void created(int fd, const std::string& path);
void wrote(int fd, int64_t offset, const uint8_t* data, size_t count);
void copied(int from, int64_t from_offset, int to, int64_t to_offset, int64_t count);
void reserved(int fd, int64_t offset, int64_t count);
void truncated(int fd, int64_t size);
void renamed(const std::string& from, const std::string& to);
void linked(int fd, const std::string& to);
void unlinked(const std::string& path);
void mode_changed(int fd, unsigned mode);
void synced(int fd, bool data_only);
void directory_synced(const std::string& directory);

}  // namespace zelmor::recorded
