// Runs of one library racing a compaction or a rename, as separate
// processes. The order of events is forced, never timed: the compaction (a
// child of this test, running the mode as the container does) stops itself
// at its rename, while it holds the writers' lock and its new file is
// whole; the import is seen waiting (its notice), and only then is the
// compaction let go.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process/fault.h"
#include "shell/process.h"
#include "shell/run.h"
#include "support/child_runs.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

pid_t start(const std::string& lib, const std::vector<std::string>& args,
            const std::string& directory, const std::string& out) {
  return test::start_run(lib, args, directory, out);
}

std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TendRace : public ::testing::Test {
 protected:
  test::TempDir dir;
  const std::string lib = dir.file("lib");
  Bytes kept = test::sample_text(30u << 20, 7);

  void SetUp() override {
    test::write_bytes(lib, test::read_bytes(ZELMOR_CONTAINER));
    chmod(lib.c_str(), 0755);
    test::write_bytes(dir.file("gone.txt"), test::sample_text(20u << 20, 5));
    test::write_bytes(dir.file("kept.txt"), kept);
    ASSERT_EQ(test::run_process(lib, "gone.txt kept.txt", dir.path(), "x").status, 0);
    ASSERT_EQ(test::run_process(lib, "--remove GONE.TXT", dir.path()).status, 0);
    fs::remove(dir.file("gone.txt"));
    fs::remove(dir.file("kept.txt"));
  }

  std::string cat(const std::string& name) {
    return test::run_process(lib, "--cat " + name, dir.path()).out;
  }

  // A --compact run in a child of this test that stops itself (SIGSTOP)
  // as it is about to rename its new file over the library; the child's
  // pid once it has stopped, or -1 when it ended instead.
  pid_t compaction_stopped_at_its_rename() {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      fault::reset();
      fault::call_nth(fault::Op::kRename, 1, [] { raise(SIGSTOP); });
      ProgramInputs inputs;
      inputs.request = parse_request({"--compact"});
      inputs.exe_path = lib;
      inputs.image_size = static_cast<int64_t>(fs::file_size(ZELMOR_IMAGE));
      inputs.verify_image = false;
      std::FILE* out = std::fopen(dir.file("compact.out").c_str(), "w");
      const int status = run_without_screen(inputs, out, out).status;
      std::fclose(out);
      _exit(status);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return -1;
    stopped = pid;
    return pid;
  }
  // A compaction still stopped when a test ends early is ended with it.
  void TearDown() override {
    if (stopped <= 0) return;
    kill(stopped, SIGKILL);
    waitpid(stopped, nullptr, 0);
  }
  pid_t stopped = -1;

  // Files beside the library whose names start with its own and a dot.
  int hidden_files() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      n += e.path().filename().string().rfind(".lib.", 0) == 0;
    }
    return n;
  }
};

// The import that waited on the old file's lock lands in the compacted one:
// after its lock comes, the path names another file, which it holds and
// locks instead of writing into the replaced one.
TEST_F(TendRace, AnImportWaitingDuringACompactionLandsInTheNewFile) {
  const Bytes added = test::text_bytes("added while the library was being compacted\n");
  test::write_bytes(dir.file("added.txt"), added);
  const pid_t compaction = compaction_stopped_at_its_rename();
  ASSERT_GT(compaction, 0) << "the compaction did not stop at its rename";
  const pid_t import = start(lib, {"added.txt"}, dir.path(), dir.file("import.out"));
  while (contents(dir.file("import.out")).find("Waiting for another run") == std::string::npos) {
    ASSERT_EQ(waitpid(import, nullptr, WNOHANG), 0) << "the import did not wait";
    usleep(1000);
  }
  kill(compaction, SIGCONT);
  stopped = -1;
  EXPECT_EQ(test::exit_status_of_run(compaction), 0) << contents(dir.file("compact.out"));
  EXPECT_EQ(test::exit_status_of_run(import), 0) << contents(dir.file("import.out"));

  const std::string listed = test::run_process(lib, "--list", dir.path()).out;
  EXPECT_NE(listed.find("2 texts"), std::string::npos) << listed;
  EXPECT_NE(listed.find(" 0 bytes free"), std::string::npos) << listed;
  EXPECT_EQ(cat("KEPT.TXT"), std::string(kept.begin(), kept.end()));
  EXPECT_EQ(cat("ADDED.TXT"), std::string(added.begin(), added.end()));
  EXPECT_EQ(hidden_files(), 0) << "the compaction's new file or a journal was left";
}

// An export that read the record before a rename writes the text's bytes
// under the name it read; one after writes them under the new name. While
// the rename writes the record the system refuses to start the library
// ("Text file busy", status 126): the export is then started again, as a
// script would, once the refusal is seen.
TEST_F(TendRace, ARenameRacingAnExportLosesNoBytes) {
  const pid_t rename =
      start(lib, {"--rename", "KEPT.TXT", "NEW.TXT"}, dir.path(), dir.file("rename.out"));
  test::ProcessResult exported;
  for (int start = 0; start < 100; ++start) {
    exported = test::run_process(lib, "export", dir.path(), "y\nx");
    if (exported.status != 126 || exported.err.find("Text file busy") == std::string::npos) break;
  }
  EXPECT_EQ(test::exit_status_of_run(rename), 0);
  EXPECT_EQ(exported.status, 0) << exported.out;
  std::string written;
  int files = 0;
  for (const char* name : {"KEPT.TXT", "kept.txt", "NEW.TXT", "new.txt"}) {
    if (!fs::exists(dir.file(name))) continue;
    written = contents(dir.file(name));
    ++files;
  }
  EXPECT_EQ(files, 1);
  EXPECT_EQ(written, std::string(kept.begin(), kept.end()));
  EXPECT_EQ(cat("NEW.TXT"), std::string(kept.begin(), kept.end()));
}

}  // namespace
}  // namespace zelmor
