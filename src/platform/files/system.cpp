// The DOS form of host paths. DOS named file systems by drive letters; here
// the current directory's file system is C: and any other file system D:, so
// two paths are on the same drive exactly when they share a device.
#include "platform/files/system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace zelmor {
namespace {

std::string current_directory_host() {
  std::string buffer(PATH_MAX, '\0');
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return "";
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

// The device of the file or, for a path that does not exist (yet), of the
// nearest existing directory above it.
bool device_of(std::string path, dev_t& device) {
  struct stat st {};
  while (!path.empty()) {
    if (stat(path.c_str(), &st) == 0) {
      device = st.st_dev;
      return true;
    }
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
      path = ".";
    else if (slash == 0)
      path = path == "/" ? "" : "/";
    else
      path.resize(slash);
  }
  return false;
}

std::string backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

std::string absolute_host_path(const std::string& host_path) {
  if (!host_path.empty() && host_path[0] == '/') return host_path;
  const std::string here = current_directory_host();
  return here.empty() ? host_path : here + "/" + host_path;
}

// The current directory is on the current directory's file system by
// definition: C: whenever it can be looked at, with no second look through
// its path.
std::string current_directory_dos() {
  const std::string here = current_directory_host();
  if (here.empty()) return "";
  dev_t device = 0;
  return std::string(1, device_of(".", device) ? 'C' : 'D') + ":" + backslashed(here);
}

std::string dos_form_of_path(const std::string& host_path) {
  if (host_path.empty()) return "";
  const std::string path = absolute_host_path(host_path);
  dev_t here = 0, there = 0;
  const bool known_here = device_of(".", here);
  const bool known_there = device_of(path, there);
  const char drive = known_here && known_there && here == there ? 'C' : 'D';
  return std::string(1, drive) + ":" + backslashed(path);
}

int change_directory(const std::string& path) {
  return chdir(path.c_str()) == 0 ? 0 : errno;
}

}  // namespace zelmor
