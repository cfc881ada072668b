// Import throughput of the whole program, side by side with `cat` appending
// the same files to one file (the anchor): 100 files of 1 MB, and one file
// of 200 MB. Each zelmor run imports into a fresh copy of the empty
// container, room reservation, lock and record write included; peak memory is the
// child's ru_maxrss. Best of several runs after one warming pass.
//
// Then the rollback journal's cost: the import of 99 files of 1 MB run in
// this process three ways, side by side: without a journal (its creation
// refused through the fault seam, as in a directory that cannot hold one),
// with the journal (ZELMOR_SYNC=0), and with the journal and every sync (the
// default).
// Usage: bench_import [CONTAINER] [DIRECTORY] [RUNS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/backend_headless.h"
#include "platform/console/console.h"
#include "platform/process/fault.h"
#include "platform/process/run_end.h"
#include "platform/process/self_image.h"
#include "store/container.h"
#include "transfer/import.h"

namespace {

struct Run {
  double seconds = 0;
  long max_rss_kb = 0;
  bool ok = false;
};

// Runs argv with stdin from /dev/null and stdout to `out` (appended). A
// plain fork, not posix_spawn: a vfork child would carry this process's
// peak memory into the child's ru_maxrss.
Run spawn(const std::vector<std::string>& args, const std::string& out) {
  std::vector<char*> argv;
  for (const auto& s : args) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int to = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int err = open("/dev/null", O_WRONLY);
    if (in < 0 || to < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(to, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid > 0) {
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.max_rss_kb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

long long file_size(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// `count` files of `bytes` each in `dir`, filled with text lines.
std::vector<std::string> make_files(const std::string& dir, int count, size_t bytes) {
  mkdir(dir.c_str(), 0755);
  std::string block(64 << 10, ' ');  // small: the children inherit our peak memory
  for (size_t i = 0; i < block.size(); ++i) block[i] = i % 64 == 63 ? '\n' : 'a' + i % 26;
  std::vector<std::string> names;
  for (int n = 0; n < count; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/f%03d.txt", n);
    const std::string path = dir + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    for (size_t done = 0; done < bytes; done += block.size()) {
      std::fwrite(block.data(), 1, std::min(block.size(), bytes - done), f);
    }
    std::fclose(f);
    names.push_back(path);
  }
  return names;
}

struct Row {
  Run cat, zelmor;
  bool stored_all = true;
};

Row measure(const std::string& container, const std::string& dir, const std::string& set,
            const std::vector<std::string>& files, long long total, int runs) {
  std::vector<std::string> cat_args{"/bin/cat"};
  cat_args.insert(cat_args.end(), files.begin(), files.end());
  spawn(cat_args, "/dev/null");  // warm the page cache
  const long long empty = file_size(container);
  Row best;
  best.cat.seconds = best.zelmor.seconds = 1e9;
  for (int i = 0; i < runs; ++i) {
    const std::string out = dir + "/cat.out", copy = dir + "/zelmor";
    unlink(out.c_str());
    sync();  // every timed run starts with nothing left to write back
    const Run cat = spawn(cat_args, out);
    if (cat.seconds < best.cat.seconds) best.cat = cat;
    unlink(out.c_str());

    unlink(copy.c_str());
    std::system(("cp '" + container + "' '" + copy + "'").c_str());
    sync();
    const Run zelmor = spawn({copy, set + "/*.txt"}, "/dev/null");
    if (file_size(copy) != empty + total) best.stored_all = false;
    if (zelmor.seconds < best.zelmor.seconds) best.zelmor = zelmor;
    best.zelmor.max_rss_kb = std::max(best.zelmor.max_rss_kb, zelmor.max_rss_kb);
    unlink(copy.c_str());
  }
  return best;
}

void print(const char* what, const Row& row, long long total) {
  const double mb = static_cast<double>(total) / 1e6;
  const double cat_rate = mb / row.cat.seconds, zelmor_rate = mb / row.zelmor.seconds;
  std::printf("%-20s %9.1f %9.1f %7.2f   %8ld %8ld %s\n", what, cat_rate, zelmor_rate,
              zelmor_rate / cat_rate, row.cat.max_rss_kb, row.zelmor.max_rss_kb,
              row.stored_all ? "" : "  (NOT ALL STORED)");
}

enum class Journaling { kNone, kJournal, kJournalAndSync };

// One import of `set` into a fresh copy of the container, in this process.
double import_in_process(const std::string& container, const std::string& dir,
                         const std::string& set, Journaling journaling, bool& ok) {
  const std::string copy = dir + "/jlib";
  unlink(copy.c_str());
  std::system(("cp '" + container + "' '" + copy + "'").c_str());
  sync();
  if (journaling == Journaling::kJournalAndSync) {
    unsetenv("ZELMOR_SYNC");  // synced, as by default
  } else {
    setenv("ZELMOR_SYNC", "0", 1);
  }
  zelmor::fault::reset();
  if (journaling == Journaling::kNone) {
    zelmor::fault::fail_nth(zelmor::fault::Op::kHostCreate, 1, EACCES);
  }
  const auto start = std::chrono::steady_clock::now();
  {
    zelmor::HeadlessTerminal terminal;
    zelmor::Console console(terminal);
    zelmor::Container lib(copy, zelmor::elf_image_size(copy));
    zelmor::ExitCode pending = zelmor::ExitCode::kNone;
    try {
      lib.read_or_end_run();
      zelmor::import_files(console, lib, std::vector<std::string>{set + "/*.txt"}, pending);
      ok = ok && pending == zelmor::ExitCode::kNone;
    } catch (const zelmor::RunEnded&) {
      ok = false;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  zelmor::fault::reset();
  unsetenv("ZELMOR_SYNC");
  unlink(copy.c_str());
  return seconds;
}

void print_journal_cost(const std::string& container, const std::string& dir, int runs) {
  make_files(dir + "/many99", 99, 1 << 20);
  const double mb = 99.0 * (1 << 20) / 1e6;
  double best[3] = {1e9, 1e9, 1e9};
  bool ok = true;
  for (int i = 0; i < runs; ++i) {
    for (int way = 0; way < 3; ++way) {
      const double seconds =
          import_in_process(container, dir, "many99", static_cast<Journaling>(way), ok);
      best[way] = std::min(best[way], seconds);
    }
  }
  std::printf("\nimport of 99 files of 1 MB, best of %d (in process)%s\n", runs,
              ok ? "" : "  (A RUN FAILED)");
  std::printf("%-24s %9s %9s %9s\n", "", "seconds", "MB/s", "cost");
  const char* names[3] = {"no journal", "journal", "journal + syncs"};
  for (int way = 0; way < 3; ++way) {
    std::printf("%-24s %9.3f %9.1f %8.1f%%\n", names[way], best[way], mb / best[way],
                100.0 * (best[way] - best[0]) / best[0]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  char* real = realpath(argc > 1 ? argv[1] : ZELMOR_CONTAINER, nullptr);
  if (!real) return 1;
  const std::string container = real;
  std::free(real);
  std::string base = argc > 2 ? argv[2] : "/tmp";
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  std::string pattern = base + "/zelmor-bench-import-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string dir = pattern;
  if (chdir(dir.c_str()) != 0) return 1;

  const auto many = make_files(dir + "/many", 100, 1 << 20);
  const auto one = make_files(dir + "/one", 1, 200u << 20);
  const Row many_row = measure(container, dir, "many", many, 100ll << 20, runs);
  const Row one_row = measure(container, dir, "one", one, 200ll << 20, runs);

  std::printf("import, best of %d        MB/s cat  MB/s zelmor  ratio   cat KB  zelmor KB\n", runs);
  print("100 files of 1 MB", many_row, 100ll << 20);
  print("1 file of 200 MB", one_row, 200ll << 20);
  std::printf("goal: ratio at least 0.80, zelmor peak memory under 8192 KB\n");
  print_journal_cost(container, dir, runs);
  std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
