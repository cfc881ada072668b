// A library is startable whenever no write is under way. A writer (an
// import in this process) is held at named points of its change through the
// fault seam, and at each the library is started as a user starts it
// (execve of the file). Outside the writer's open-for-write every start
// runs, and says nothing of a missing file; inside it the only refusal is
// the system's "Text file busy", never "No such file or directory". No
// clock decides anything: each start is made, and ends, at its point.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console/backend_headless.h"
#include "platform/console/console.h"
#include "platform/process/fault.h"
#include "platform/process/self_image.h"
#include "shell/process.h"
#include "store/container.h"
#include "support/ends_run.h"
#include "support/test_support.h"
#include "transfer/import.h"

namespace zelmor {
namespace {

struct Start {
  std::string point;
  int exec_error = 0;  // errno of a refused execve; 0 when the program ran
  int status = -1;
  std::string err;  // what the program said on standard error
};

// Starts `lib --wait=0 --list` in `directory` and waits for its end: it
// cannot have the lock the writer holds, so a run that started ends at once.
Start start_library(const std::string& point, const std::string& lib,
                    const std::string& directory) {
  Start start;
  start.point = point;
  const std::string err_path = directory + "/start.err";
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return start;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    const int null = ::open("/dev/null", O_RDWR);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err, 2);
    if (::chdir(directory.c_str()) != 0) _exit(126);
    ::setenv("ZELMOR_SYNC", "0", 1);
    ::execl(lib.c_str(), lib.c_str(), "--wait=0", "--list", static_cast<char*>(nullptr));
    const int error = errno;
    (void)!::write(report[1], &error, sizeof error);
    _exit(127);
  }
  ::close(report[1]);
  int error = 0;
  if (::read(report[0], &error, sizeof error) == static_cast<ssize_t>(sizeof error)) {
    start.exec_error = error;
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  start.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const test::Bytes said = test::read_bytes(err_path);
  start.err.assign(said.begin(), said.end());
  return start;
}

TEST(StartWhileWriting, OnlyAnOpenForWriteRefusesAStartAndOnlyAsTextFileBusy) {
  test::TempDir dir;
  const std::string lib = dir.file("lib");
  test::write_bytes(lib, test::read_bytes(ZELMOR_CONTAINER));
  ::chmod(lib.c_str(), 0755);
  test::write_bytes(dir.file("a.txt"), test::sample_text(500, 1));
  ASSERT_EQ(test::run_process(lib, "a.txt", dir.path()).status, 0);
  test::write_bytes(dir.file("b.txt"), test::sample_text(3000, 2));

  std::vector<Start> starts;
  const auto at = [&](const char* point) {
    return
        [&starts, point, &lib, &dir] { starts.push_back(start_library(point, lib, dir.path())); };
  };
  fault::reset();
  // The import's file operations, in order: the journal made (its first
  // create, write, sync, rename, directory sync), the container opened for
  // writing, room reserved, the text copied (one write), the container
  // closed; the journal's word on the record and its sync; the record
  // written (the second write) and closed; the container synced (the third
  // sync); the journal removed and its directory synced.
  fault::call_nth(fault::Op::kHostCreate, 1, at("before the first write"));
  fault::call_nth(fault::Op::kWrite, 1, at("inside the copy"));
  fault::call_nth(fault::Op::kWrite, 2, at("inside the record write"));
  fault::call_nth(fault::Op::kSync, 3, at("after the record write"));
  fault::call_nth(fault::Op::kSyncDirectory, 2, at("at the commit"));
  {
    HeadlessTerminal terminal;
    Console console(terminal);
    Container writer(lib, elf_image_size(lib));
    ExitCode pending = ExitCode::kNone;
    EXPECT_FALSE(test::end_code([&] {
      writer.read_or_end_run();
      import_files(console, writer, {"b.txt"}, pending, ImportMode::kAdd, ClosingPause::kNone);
    }));
  }
  fault::reset();
  starts.push_back(start_library("after the commit", lib, dir.path()));

  ASSERT_EQ(starts.size(), 6u);
  for (const Start& start : starts) {
    SCOPED_TRACE(start.point);
    const bool inside = start.point.starts_with("inside");
    EXPECT_EQ(start.exec_error, inside ? ETXTBSY : 0) << std::strerror(start.exec_error);
    EXPECT_EQ(start.err.find("No such file"), std::string::npos) << start.err;
    if (!inside) {
      EXPECT_TRUE(start.status == 0 || start.status == 75) << start.err;
    }
  }
  EXPECT_EQ(test::run_process(lib, "--list=tsv", dir.path()).out.find("B.TXT") != std::string::npos,
            true);
}

}  // namespace
}  // namespace zelmor
