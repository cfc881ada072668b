// What tells one file from another on a running system (device and inode),
// and whose it is: the container a run started from, carried across the
// re-execution so the copy can tell the very file it was started from.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace zelmor {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint32_t owner = 0;
  bool same_file(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

// "DEVICE:INODE", for the hand-over in the environment.
inline std::string identity_text(const FileIdentity& identity) {
  char text[48];
  std::snprintf(text, sizeof text, "%" PRIu64 ":%" PRIu64, identity.device, identity.inode);
  return text;
}

inline std::optional<FileIdentity> parse_identity(const std::string& text) {
  FileIdentity identity;
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%" SCNu64 ":%" SCNu64 "%n", &identity.device, &identity.inode,
                  &consumed) != 2 ||
      static_cast<size_t>(consumed) != text.size()) {
    return std::nullopt;
  }
  return identity;
}

}  // namespace zelmor
