// errno to DOS / run-time library codes. A raw errno is never passed through:
// its numbers collide with DOS codes, so anything unknown is a general failure.
#include "platform/files/io_result.h"

#include <cerrno>

namespace zelmor::io {

// Several errnos share one code, so to_errno does not undo this: ENOTDIR becomes 3 and comes back
// as ENOENT. Keep the errno itself where the exact reason matters.
int16_t from_errno(int err, bool writing, bool parent_missing) {
  switch (err) {
    case 0:
      return kOk;
    case ENOENT:
      return parent_missing ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    // A taken name gives 5 here, never kFileExists (80); a caller that needs 80 must look at the
    // errno before converting it.
    case EEXIST:
    case ENOTEMPTY:
      return kAccessDenied;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EBADF:
      return kInvalidHandle;
    case ENOMEM:
      return kNotEnoughMemory;
    case EXDEV:
      return kNotSameDevice;
    case EROFS:
      return kWriteProtected;
    // A full quota and a file grown too large both become 101, which to_errno shows as ENOSPC.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    case EIO:
      return writing ? kDiskWriteError : kDiskReadError;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
      return kDriveNotReady;
    case EINVAL:
    case ESPIPE:
    case EOVERFLOW:
      return kSeekError;
    default:
      return kGeneralFailure;
  }
}

// 0 comes back for kOk alone; a code without a case of its own, such as kGeneralFailure, ends as
// EIO, so a failure never turns into success.
int to_errno(int16_t code) {
  switch (code) {
    case kOk:
      return 0;
    case kFileNotFound:
    case kPathNotFound:
      return ENOENT;
    case kTooManyOpenFiles:
      return EMFILE;
    case kAccessDenied:
      return EACCES;
    case kInvalidHandle:
    case kFileNotAssigned:
    case kFileNotOpen:
      return EBADF;
    case kNotEnoughMemory:
      return ENOMEM;
    case kNotSameDevice:
      return EXDEV;
    case kNoMoreFiles:
      return ENOENT;
    case kDiskReadError:
      return ENODATA;  // the file ended before the bytes asked for
    case kDiskWriteError:
      return ENOSPC;
    case kWriteProtected:
      return EROFS;
    case kDriveNotReady:
      return ENXIO;
    case kSeekError:
      return EINVAL;
    case kWaitAbandoned:
      return ECANCELED;
    case kWaitTimedOut:
      return ETIMEDOUT;
    // One way only: from_errno turns ELOOP into 3, not back into 1002.
    case kUntrustedLink:
      return ELOOP;
    default:
      return EIO;
  }
}

}  // namespace zelmor::io
