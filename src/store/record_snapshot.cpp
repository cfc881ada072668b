// The lock is held only while the size and the record are read: stored
// bytes never move, so the positions they give stay true after it is let go.
#include "store/record_snapshot.h"

#include "platform/files/dos_file.h"
#include "platform/files/file_lock.h"
#include "platform/files/io_result.h"

namespace zelmor {

int16_t read_record_snapshot(const std::string& container_path, int64_t image_size,
                             RecordSnapshot& snapshot) {
  FileLock lock;
  if (const int16_t locked = lock.acquire(container_path, FileLock::Mode::Shared)) return locked;
  DosFile file(container_path);
  int16_t io_result = file.Reset(OpenMode::Read);
  if (io_result != io::kOk) return io_result;
  int64_t size = 0;
  RecordBytes bytes{};
  io_result = file.FileSize(size);
  if (io_result == io::kOk) io_result = file.Seek(image_size);
  if (io_result == io::kOk) io_result = file.BlockRead(bytes.data(), kRecordSize);
  file.Close();
  if (io_result != io::kOk) return io_result;

  snapshot.file_record = decode_record(bytes);
  snapshot.no_files = count_files(snapshot.file_record);
  snapshot.container_size = size;
  snapshot.image_size = image_size;
  return io::kOk;
}

}  // namespace zelmor
