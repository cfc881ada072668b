// Runs of one library racing a compaction or a rename, as separate
// processes. The order of events is forced, never timed: the compaction is
// stopped while it holds the writers' lock (its new file exists), the
// import is seen waiting (its notice), and only then is the compaction let go.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/process.h"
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

  // A compaction's new file stands beside the library.
  bool compaction_under_way() const {
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path().filename().string().starts_with(".lib.zelmor-compact.")) return true;
    }
    return false;
  }

  std::string cat(const std::string& name) {
    return test::run_process(lib, "--cat " + name, dir.path()).out;
  }
};

// The import that waited on the old file's lock lands in the compacted one:
// after its lock comes, the path names another file, which it holds and
// locks instead of writing into the replaced one.
TEST_F(TendRace, AnImportWaitingDuringACompactionLandsInTheNewFile) {
  const Bytes added = test::text_bytes("added while the library was being compacted\n");
  test::write_bytes(dir.file("added.txt"), added);
  pid_t compaction = -1;
  for (int attempt = 0; attempt < 20 && compaction < 0; ++attempt) {
    const pid_t pid = start(lib, {"--compact"}, dir.path(), dir.file("compact.out"));
    while (!compaction_under_way() && waitpid(pid, nullptr, WNOHANG) == 0) {
    }
    kill(pid, SIGSTOP);
    if (compaction_under_way()) {
      compaction = pid;  // stopped while it holds the lock
    } else {
      kill(pid, SIGCONT);
      test::exit_status_of_run(pid);
    }
  }
  ASSERT_GT(compaction, 0) << "no compaction was caught holding the lock";
  const pid_t import = start(lib, {"added.txt"}, dir.path(), dir.file("import.out"));
  while (contents(dir.file("import.out")).find("Waiting for another run") == std::string::npos) {
    ASSERT_EQ(waitpid(import, nullptr, WNOHANG), 0) << "the import did not wait";
    usleep(1000);
  }
  kill(compaction, SIGCONT);
  EXPECT_EQ(test::exit_status_of_run(compaction), 0) << contents(dir.file("compact.out"));
  EXPECT_EQ(test::exit_status_of_run(import), 0) << contents(dir.file("import.out"));

  const std::string listed = test::run_process(lib, "--list", dir.path()).out;
  EXPECT_NE(listed.find("2 texts"), std::string::npos) << listed;
  EXPECT_NE(listed.find(" 0 bytes free"), std::string::npos) << listed;
  EXPECT_EQ(cat("KEPT.TXT"), std::string(kept.begin(), kept.end()));
  EXPECT_EQ(cat("ADDED.TXT"), std::string(added.begin(), added.end()));
  EXPECT_FALSE(compaction_under_way());
}

// An export that read the record before a rename writes the text's bytes
// under the name it read; one after writes them under the new name.
TEST_F(TendRace, ARenameRacingAnExportLosesNoBytes) {
  const pid_t rename =
      start(lib, {"--rename", "KEPT.TXT", "NEW.TXT"}, dir.path(), dir.file("rename.out"));
  const auto exported = test::run_process(lib, "export", dir.path(), "y\nx");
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
