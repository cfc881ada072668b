// errno to I/O result: the codes the program tests must come out right, and
// no raw errno may leak through as a DOS code.
#include "platform/files/io_result.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace zelmor {
namespace {

TEST(FromErrno, MapsToDosCodes) {
  struct Case {
    int err;
    bool writing;
    bool parent_missing;
    int16_t code;
  };
  const Case cases[] = {
      {0, false, false, io::kOk},
      {ENOENT, false, false, io::kFileNotFound},
      {ENOENT, false, true, io::kPathNotFound},
      {ENOTDIR, false, false, io::kPathNotFound},
      {ENAMETOOLONG, false, false, io::kPathNotFound},
      {ELOOP, false, false, io::kPathNotFound},
      {EACCES, false, false, io::kAccessDenied},
      {EPERM, true, false, io::kAccessDenied},
      {EISDIR, false, false, io::kAccessDenied},
      {ETXTBSY, true, false, io::kAccessDenied},
      {EMFILE, false, false, io::kTooManyOpenFiles},
      {ENFILE, false, false, io::kTooManyOpenFiles},
      {EBADF, false, false, io::kInvalidHandle},
      {ENOMEM, false, false, io::kNotEnoughMemory},
      {EXDEV, false, false, io::kNotSameDevice},
      {EROFS, true, false, io::kWriteProtected},
      {ENOSPC, true, false, io::kDiskWriteError},
      {EDQUOT, true, false, io::kDiskWriteError},
      {EFBIG, true, false, io::kDiskWriteError},
      {EIO, false, false, io::kDiskReadError},
      {EIO, true, false, io::kDiskWriteError},
      {ENXIO, false, false, io::kDriveNotReady},
      {EINVAL, false, false, io::kSeekError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(io::from_errno(c.err, c.writing, c.parent_missing), c.code) << "errno " << c.err;
  }
}

TEST(FromErrno, UnknownErrnoIsAGeneralFailure) {
  // errno 2 and 5 would read as DOS's "file not found" and "access denied".
  for (int err : {EPROTO, ECONNRESET, EHOSTDOWN, 9999}) {
    EXPECT_EQ(io::from_errno(err), io::kGeneralFailure) << err;
  }
}

}  // namespace
}  // namespace zelmor
