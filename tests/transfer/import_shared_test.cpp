// The import on a library others use: one this user cannot write refuses at
// once, and the record is on disk before the run waits for its key.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "import_fixture.h"
#include "platform/files/file_lock.h"
#include "platform/files/io_result.h"

namespace zelmor::test {
namespace {

using ImportShared = ImportRun;

TEST_F(ImportShared, AReadOnlyLibraryRefusesBeforeAnythingIsReservedOrAppended) {
  make_container_with({{"E.TXT", text_bytes("e")}});
  put("a.txt", text_bytes("abc"));
  chmod(container.c_str(), 0555);  // no write bit: read-only for everyone
  the_container().read_or_end_run();
  const Bytes before = bytes();
  fault::fail_nth(fault::Op::kReserve, 1, ENOSPC);  // reserving room would fail with 205

  EXPECT_EQ(import({"a.txt"}), code_value(ExitCode::kReadOnlyLibrary));
  EXPECT_EQ(bytes(), before);
  EXPECT_TRUE(lines().size() == 1 && lines()[0].empty()) << "not a line printed";
}

TEST_F(ImportShared, TheRecordIsWrittenAndTheLockFreeBeforeTheKeyWait) {
  put("a.txt", text_bytes("abc"));
  bool checked = false;
  // The key is read through key_waiting/wait_key: look at the disk then.
  struct Probe : HeadlessTerminal {
    std::function<void()> at_key;
    keys::KeyEvent wait_key() override {
      if (at_key) at_key();
      return HeadlessTerminal::wait_key();
    }
  } probe;
  // No key typed ahead: the walk reads such a key (it looks for Ctrl-C
  // there) and keeps it for the prompt; this probe is to run at the prompt.
  probe.at_key = [&] {
    checked = true;
    expect_entries({{"A.TXT", text_bytes("abc")}});
    FileLock other;
    EXPECT_EQ(other.acquire(container, FileLock::Mode::kExclusive, LockWait{}), 0)
        << "another run gets the lock at once";
  };
  Console probe_console(probe);
  ExitCode pending = ExitCode::kNone;
  EXPECT_FALSE(end_code([&] {
    import_files(probe_console, the_container(), std::vector<std::string>{"a.txt"}, pending);
  }));
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace zelmor::test
