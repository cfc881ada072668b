// The "template" mode: ZELMOR.EXE holds the running container's program
// image and a blank record, byte for byte, and can be started at once.
#include "store/blank_container.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "platform/files/io_result.h"
#include "platform/process/fault.h"
#include "platform/process/run_end.h"
#include "support/container_builder.h"
#include "support/crash_points.h"
#include "support/ends_run.h"
#include "support/test_support.h"
#include "support/tmpfs.h"

namespace zelmor::test {
namespace {

namespace fs = std::filesystem;
using fault::Op;

constexpr const char* kTemplate = "ZELMOR.EXE";

// A container listing two stored files.
Bytes filled_container(const Bytes& image) {
  StoredEntry a = stored_entry("A.TXT       ", text_bytes("aaa"));
  a.description = "first";
  a.marked_page = 7;
  StoredEntry b = stored_entry("B.TXT       ", text_bytes("bb"));
  b.text_colour = 4;
  return build_container(image, {a, b}).bytes;
}

class BlankContainer : public ::testing::Test {
 protected:
  TempDir dir;
  CopyBuffer buffer;
  std::optional<Container> lib;
  // Larger than buf, so the image is copied in several blocks.
  Bytes image = fake_image(2 * kBlockSize + 123);
  std::string container;
  bool ended = false;

  void SetUp() override {
    fault::reset();
    fs::create_directory("bin");
    container = dir.file("bin/zelmor");
    write_bytes(container, filled_container(image));
    buffer.allocate();
    bind(container);
  }
  void bind(const std::string& path) { lib.emplace(path, static_cast<int64_t>(image.size())); }
  void TearDown() override { fault::reset(); }

  int16_t run() {
    const std::optional<int16_t> code = end_code([&] { create_template_or_end_run(*lib, buffer); });
    ended = code.has_value();
    return code.value_or(0);
  }

  Bytes blank_container() const { return make_container(image, blank_record()); }
};

TEST_F(BlankContainer, HoldsTheImageAndABlankRecord) {
  const Bytes before = read_bytes(container);
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(ended);
  EXPECT_EQ(read_bytes(kTemplate), blank_container());
  EXPECT_EQ(read_bytes(container), before);
  EXPECT_EQ(lib->file().name(), container);
  EXPECT_TRUE(fs::is_regular_file(dir.file(kTemplate)));
  EXPECT_FALSE(fs::exists("chvtxlo.x1r"));
}

TEST_F(BlankContainer, IsCreatedWithTheRunBitsTheMaskAllows) {
  const mode_t old_mask = umask(027);
  EXPECT_EQ(run(), 0);
  umask(old_mask);
  struct stat st {};
  ASSERT_EQ(stat(kTemplate, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
}

TEST_F(BlankContainer, ASecondRunFindsTheFirstOnesFile) {
  EXPECT_EQ(run(), 0);
  write_bytes(kTemplate, text_bytes("changed"));
  EXPECT_EQ(run(), 20);
  EXPECT_TRUE(ended);
  EXPECT_EQ(read_bytes(kTemplate), text_bytes("changed"));
}

TEST_F(BlankContainer, TheRunningContainerItselfCountsAsExisting) {
  fs::current_path("bin");
  fs::rename("zelmor", kTemplate);
  bind(dir.file(std::string("bin/") + kTemplate));
  const Bytes before = read_bytes(kTemplate);
  EXPECT_EQ(run(), 20);
  EXPECT_EQ(read_bytes(kTemplate), before);
}

TEST_F(BlankContainer, AReadOnlyTargetCannotBeCreated) {
  write_bytes(kTemplate, text_bytes("mine"));
  chmod(kTemplate, 0444);
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(read_bytes(kTemplate), text_bytes("mine"));
}

// The room is reserved in ZELMOR.EXE itself, so an existing one is told
// first, and a new one without room is removed again.
TEST_F(BlankContainer, NoRoomIsToldAfterTheExistenceTestAndLeavesNothing) {
  write_bytes(kTemplate, text_bytes("mine"));
  fault::fail_nth(Op::kReserve, 1, ENOSPC);
  EXPECT_EQ(run(), 20);
  EXPECT_EQ(read_bytes(kTemplate), text_bytes("mine"));
  fs::remove(kTemplate);
  EXPECT_EQ(run(), 205);
  EXPECT_FALSE(fs::exists(kTemplate));
}

// A link at ZELMOR.EXE, to a file of the user or to nowhere, is never
// followed, also when it appears just as ZELMOR.EXE is made: the file it
// names keeps every byte, and nothing is created.
TEST_F(BlankContainer, ALinkAtTheNameIsNeverFollowed) {
  write_bytes("victim", text_bytes("the user's own file"));
  fault::call_nth(Op::kCreate, 1, [] { fs::create_symlink("victim", kTemplate); });
  EXPECT_EQ(run(), 20);
  EXPECT_EQ(read_bytes("victim"), text_bytes("the user's own file"));
  fs::remove(kTemplate);
  fs::create_symlink("absent", kTemplate);
  EXPECT_EQ(run(), 2);
  EXPECT_FALSE(fs::exists("absent"));
  EXPECT_TRUE(fs::is_symlink(kTemplate));
}

// The reason a failing run gives beside its code, for the line on standard error.
std::string reason_of(Container& lib, CopyBuffer& buffer, const std::string& name) {
  try {
    create_template_or_end_run(lib, buffer, name);
  } catch (const RunEnded& ended) {
    return std::to_string(ended.code.value_or(0)) + " " + ended.reason;
  }
  return "made";
}

// A template goes into the current directory, beside the temporary file it
// is written into; a name with a directory says so, and one this user may
// not write names the file and the system's reason.
TEST_F(BlankContainer, ANameItCannotTakeSaysWhy) {
  fs::create_directory("sub");
  EXPECT_EQ(reason_of(*lib, buffer, "sub/x.lib"),
            "2 sub/x.lib: a template is written into the current directory; give a name without "
            "a directory");
  EXPECT_TRUE(fs::is_empty("sub"));
  fs::create_directory("x.lib");
  EXPECT_EQ(reason_of(*lib, buffer, "x.lib"),
            "2 " + dir.file("x.lib") + ": " + std::strerror(EISDIR));
  EXPECT_EQ(reason_of(*lib, buffer, "y.lib"), "made");
}

// Operations of a run, in order, as the seam counts them:
//   Open:  1 container (2: the look at an existing ZELMOR.EXE)
//   Create: 1 ZELMOR.EXE
//   Reserve: 1 ZELMOR.EXE
//   Read:  1-3 image and record
//   Write: 1-3 copy (the size is two blocks and more); 4 record
//   Close: 1 container; 2 ZELMOR.EXE
//   Seek:  1 record write
TEST_F(BlankContainer, EveryFailureEndsWithItsCode) {
  const struct {
    const char* what;
    Op op;
    int nth;
    int16_t io_code;
    int16_t code;
  } rows[] = {
      {"container cannot be opened", Op::kOpen, 1, io::kAccessDenied, 1},
      {"no room for ZELMOR.EXE", Op::kReserve, 1, ENOSPC, 205},
      {"room cannot be reserved otherwise", Op::kReserve, 1, EIO, 2},
      {"ZELMOR.EXE cannot be created", Op::kCreate, 1, io::kAccessDenied, 2},
      {"image read fails", Op::kRead, 2, io::kDiskReadError, 1},
      {"copy write fails", Op::kWrite, 2, io::kDiskWriteError, 2},
      {"container cannot be closed", Op::kClose, 1, io::kInvalidHandle, 2},
      {"ZELMOR.EXE cannot be closed", Op::kClose, 2, io::kInvalidHandle, 2},
      {"record write cannot seek", Op::kSeek, 1, io::kSeekError, 2},
      {"record write finds the disk full", Op::kWrite, 4, io::kDiskWriteError, 5},
      {"record write fails otherwise", Op::kWrite, 4, io::kWriteProtected, 2},
  };
  const Bytes before = read_bytes(container);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir fresh;
    bind(container);
    fault::fail_nth(row.op, row.nth, row.io_code);
    EXPECT_EQ(run(), row.code);
    EXPECT_TRUE(ended);
    EXPECT_EQ(read_bytes(container), before);
    fault::reset();
  }
}

// A run killed at any file operation leaves no ZELMOR.EXE or a whole one,
// and at most its temporary, hidden from every pattern; the next template
// run removes that temporary.
TEST_F(BlankContainer, WhatAKilledRunLeavesTheNextRunRemoves) {
  const auto names = [] {
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(".")) found.insert(e.path().filename());
    return found;
  };
  int temporaries = 0;
  const CrashPoints points =
      for_each_crash_point([] { fs::remove(kTemplate); }, [&] { (void)run(); },
                           [&](int n) {
                             SCOPED_TRACE("killed at file operation " + std::to_string(n));
                             for (const std::string& name : names()) {
                               if (name == "bin") continue;
                               if (name == kTemplate) {
                                 EXPECT_EQ(read_bytes(kTemplate), blank_container());
                                 continue;
                               }
                               EXPECT_TRUE(name.starts_with(".zelmor-template-")) << name;
                               ++temporaries;
                             }
                             fs::remove(kTemplate);
                             bind(container);
                             EXPECT_EQ(run(), 0);
                             EXPECT_EQ(names(), (std::set<std::string>{"bin", kTemplate}));
                           });
  EXPECT_TRUE(points.completed);
  EXPECT_GT(temporaries, 0);
}

TEST_F(BlankContainer, ADiskWithoutRoomIsInsufficientDiskSpace) {
  ScopedTmpfs disk(64 << 10);
  if (!disk.available()) GTEST_SKIP() << "tmpfs cannot be mounted here";
  fs::current_path(disk.path());
  EXPECT_EQ(run(), 205);
  EXPECT_FALSE(fs::exists(kTemplate));
  fs::current_path(dir.path());
}

}  // namespace
}  // namespace zelmor::test
