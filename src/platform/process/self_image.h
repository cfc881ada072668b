// The running program's own image, and the re-execution that lets a
// container write itself: Linux refuses to open a running executable for
// writing, so the program restarts from a private copy of its image (in
// memory, or a temporary file where that is forbidden) and is told the
// container's path. From then on the container is an ordinary file.
//
// The hand-over carries the container's identity (device and inode) beside
// its path: the copy holds the library only while the path still names the
// file the user started. It travels in the environment, which anyone can
// set, so it is believed only by a run that really is such a copy: a memfd (no link left),
// or a temporary copy that is the very file executing and holds the image
// alone. Only that copy is ever removed. Any other run drops the variables
// and treats its own executable as the container.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/failure_reason.h"
#include "platform/process/file_identity.h"

namespace zelmor {

struct ContainerLaunch {
  std::string container_path;  // absolute real path; empty when unknown
  int64_t image_size = 0;      // bytes of the program image (record position)
  // The file the user started; none when it could not be looked at.
  std::optional<FileIdentity> started;
};

// Called first thing in main. Either re-executes the program (and does not
// return) or returns the container's path and the image size. `in_place`
// runs the image where it was started, which keeps the container busy: no
// run can write it until this one ends. A test build asks for it with
// ZELMOR_NO_REEXEC (see main.cpp); so does a run on a library opened as
// data whose program is no library its user may write.
ContainerLaunch prepare_container(int argc, char** argv, bool in_place = false);

// Size of the ELF image at path, from its headers (the section header table
// ends the file as the linker writes it); -1 when it has none to go by.
int64_t elf_image_size(const std::string& path);

// The running program's own image, opened through this path: the file the
// user started, the private copy it runs from, or what an emulator runs.
inline constexpr const char* kRunningImagePath = "/proc/self/exe";
// Its size, from the ELF header mapped with it.
int64_t running_image_size();

// True when the file the user started is a library (a record behind its
// image) that this user may write (a write bit, and the system's leave):
// then a run that works on another library still runs from a private copy,
// so that a long run never holds this one busy.
bool running_library_writable();

// True when the file at path starts with this program's image.
bool holds_program_image(const std::string& path, int64_t image_size);

// Why the container at `path`, or the running program, which is the same
// file when a user starts it, cannot be opened for reading (a file one may
// start but not read, mode 0711): `path` and the system's reason. Empty
// when both can be read.
[[nodiscard]] FailureReason unreadable_container(const std::string& path);

}  // namespace zelmor
