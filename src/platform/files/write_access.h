// Whether this run may open an existing file for writing, asked before any
// change is made, so a library the user cannot write is used read-only from
// the start instead of failing at its first write.
#pragma once

#include <string>

#include "platform/files/failure_reason.h"
#include "platform/files/path_form.h"

namespace zelmor {

// True when the file at the path (a DOS or host path as `form` says) is a
// regular file that DosFile::Reset(OpenMode::kReadWrite) would open as far as
// permissions go:
// the kernel grants read and write access to this run's effective user (so the
// superuser passes whatever the owner's bits say, and a read-only mount
// fails everyone) and the file has some write bit (the DOS read-only
// attribute binds everyone). When false, `why` (if given) receives the file
// and the reason.
[[nodiscard]] bool can_write_file(const std::string& path, FailureReason* why = nullptr,
                                  PathForm form = PathForm::kDos);

}  // namespace zelmor
