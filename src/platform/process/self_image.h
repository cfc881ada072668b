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

// Where a run executes while it works on its library.
enum class StartPlace : uint8_t {
  // A private copy of the image, started at once: the container is never
  // held busy (every run that may last, and every run that writes).
  kCopy,
  // The image where it was started, until the run finds it may last and
  // calls move_to_private_copy(): a short run that only reads, the full
  // screen's first screen (see docs/ARCHITECTURE.md, "Start-up").
  kInPlaceUntilItLasts,
  // The image where it was started, for the whole run: no run can write
  // the container until this one ends. A test build asks for it
  // (ZELMOR_NO_REEXEC, see main.cpp); so does a run on a library opened as
  // data whose program is no library its user may write.
  kInPlace,
};

// Called first thing in main. Either re-executes the program (and does not
// return) or returns the container's path and the image size.
ContainerLaunch prepare_container(int argc, char** argv, StartPlace place = StartPlace::kCopy);

// A run that prepare_container left in place until it lasts re-executes
// here from a private copy, as every other run does at its start, with the
// same arguments: it does not return. Where no copy can be started it
// returns, and the run goes on in place; for any other run it does
// nothing. Nothing may have been written to standard output yet: the copy
// runs the request again from its start.
void move_to_private_copy();

// The terminal's modes as the run found them (opaque text, see
// curses_terminal_modes.h), carried to the private copy by the next
// move_to_private_copy, so that the copy gives them back at its end while
// the terminal stays as the moving run set it (its keys raw throughout).
// Empty: none carried.
void carry_terminal_modes(std::string modes);
// In a private copy, the modes the run it moved from carried; empty in
// any other run (the variable is anyone's to set).
const std::string& carried_terminal_modes();

// True when standard output is a regular file or /dev/null: no reader on
// the other side can hold a run's writes back.
bool standard_output_never_waits();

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
