// The store's writers killed at each of their file operations in turn
// (crash points through the fault seam): the catalogue's record write (a
// description, colours, a marked page and a new order at once) and the
// template (the compaction's are in compaction_test.cpp). Whatever the
// point, once the next run has opened the container it is byte for byte as
// before the change or as after it, and no journal is left; a template is
// either not there or whole. Each trial's points are printed.
#include "support/crash_points.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/process/fault.h"
#include "store/blank_container.h"
#include "store/container.h"
#include "store/copy_buffer.h"
#include "support/container_builder.h"
#include "support/ends_run.h"
#include "support/test_support.h"

namespace zelmor::test {
namespace crash_points_test {
namespace {

namespace fs = std::filesystem;

constexpr size_t kImage = 2000;

class StoreCrashPoints : public ::testing::Test {
 protected:
  TempDir dir;
  const std::string path = dir.file("lib");
  const Bytes before =
      build_container(fake_image(kImage), {stored_entry("A.TXT       ", sample_text(300, 1)),
                                           stored_entry("B.TXT       ", sample_text(5000, 2))})
          .bytes;

  void SetUp() override { fault::reset(); }
  void TearDown() override { fault::reset(); }

  void fresh() { put_without_journal(path, before); }

  // One run of the catalogue's write: every kind of change it keeps.
  static void change(const std::string& lib_path) {
    Container lib(lib_path, kImage);
    lib.read_or_end_run();
    lib.set_description(1, "first note");
    lib.set_view_state(2, {4, 1, 3});
    // The two entries change places: the first goes last.
    lib.sort_entries([first = lib.entry(1)](const Entry& a, const Entry& b) {
      return a != first && b == first;
    });
    lib.write_changes_or_end_run();
  }

  Bytes reopened() {
    fault::reset();
    Container next(path, kImage);
    next.read_or_end_run();
    return read_bytes(path);
  }
};

// A library an earlier version made: its first change reads every text for
// its checksum (a step with crash points of its own inside) and appends the
// extension behind the texts.
TEST_F(StoreCrashPoints, ARecordWriteKilledAtAnyFileOperationLeavesTheLibraryAsBeforeOrAfter) {
  // The step's notice leaves a mark in the directory, and its end another,
  // so the parent sees which deaths came inside it.
  const std::string begun = dir.file("step-begun"), ended = dir.file("step-ended");
  const auto marked_change = [&] {
    Container lib(path, kImage);
    lib.set_step_notice(
        {[&](std::string_view) { write_bytes(begun, {}); }, [&] { write_bytes(ended, {}); }});
    lib.read_or_end_run();
    lib.set_description(1, "first note");
    lib.write_or_end_run();
  };
  int inside_the_step = 0;
  expect_every_crash_point_leaves_before_or_after({.path = path,
                                                   .before = before,
                                                   .prepare =
                                                       [&] {
                                                         fresh();
                                                         std::remove(begun.c_str());
                                                         std::remove(ended.c_str());
                                                       },
                                                   .change = [&] { end_code(marked_change); },
                                                   .reopen = [&] { return reopened(); },
                                                   .check =
                                                       [&](bool) {
                                                         inside_the_step += fs::exists(begun) &&
                                                                            !fs::exists(ended);
                                                         std::remove(begun.c_str());
                                                         std::remove(ended.c_str());
                                                       }},
                                                  "first change of an earlier library");
  EXPECT_GT(inside_the_step, 0) << "no crash point inside the checksums' step";
  expect_every_crash_point_leaves_before_or_after(
      {.path = path,
       .before = before,
       .prepare = [&] { fresh(); },
       .change = [&] { end_code([&] { change(path); }); },
       .reopen = [&] { return reopened(); }},
      "record write of an earlier library");
}

// This version's library: the record, the header and the extension are
// rewritten in place under one journal.
TEST_F(StoreCrashPoints, AWriteInPlaceKilledAtAnyFileOperationLeavesTheLibraryAsBeforeOrAfter) {
  const Bytes library =
      build_library(fake_image(kImage), {stored_entry("A.TXT       ", sample_text(300, 1)),
                                         stored_entry("B.TXT       ", sample_text(5000, 2))})
          .bytes;
  expect_every_crash_point_leaves_before_or_after(
      {.path = path,
       .before = library,
       .prepare = [&] { put_without_journal(path, library); },
       .change =
           [&] {
             end_code([&] {
               Container lib(path, kImage);
               lib.read_or_end_run();
               lib.set_reading_state(2, {4000, ChosenEncoding::kUtf8});
               lib.set_real_name(1, "Première.txt");
               lib.set_description(1, "first note");
               lib.write_changes_or_end_run();
             });
           },
       .reopen = [&] { return reopened(); },
       .check =
           [&](bool as_before) {
             Container lib(path, kImage);
             lib.read_or_end_run();
             EXPECT_TRUE(lib.layout().header_in_force);
             EXPECT_EQ(lib.entry(1).real_name, as_before ? "" : "Première.txt");
             EXPECT_EQ(lib.entry(2).reading.offset, as_before ? 0 : 4000);
           }},
      "write in place");
}

// The template is copied through the copy buffer in several blocks. A
// killed run cannot remove its temporary file; the points that leave one are
// counted and printed.
TEST_F(StoreCrashPoints, ATemplateKilledAtAnyFileOperationIsNotThereOrWhole) {
  const Bytes image = fake_image(2 * kBlockSize + 123);
  const std::string source = dir.file("bin/zelmor");
  fs::create_directory(dir.file("bin"));
  write_bytes(source,
              build_container(image, {stored_entry("A.TXT       ", text_bytes("aaa"))}).bytes);
  const Bytes whole = make_container(image, blank_record());
  const auto make_template = [&] {
    CopyBuffer buffer;
    buffer.allocate();
    Container running(source, static_cast<int64_t>(image.size()));
    return end_code([&] { create_template_or_end_run(running, buffer); });
  };
  const auto others = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      n += e.is_regular_file() && e.path().filename() != "ZELMOR.EXE";
    }
    return n;
  };
  const auto clear = [&] {
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.is_regular_file()) fs::remove(e.path());
    }
  };

  int absent = 0, complete = 0, temporaries_left = 0;
  const CrashPoints points = for_each_crash_point(
      clear, [&] { make_template(); },
      [&](int n) {
        SCOPED_TRACE("killed at file operation " + std::to_string(n));
        temporaries_left += others() > 0;
        if (!fs::exists("ZELMOR.EXE")) {
          ++absent;
          EXPECT_EQ(make_template(), std::nullopt) << "the next run makes it";
        } else {
          ++complete;
        }
        EXPECT_EQ(read_bytes("ZELMOR.EXE"), whole);
        EXPECT_EQ(read_bytes(source),
                  build_container(image, {stored_entry("A.TXT       ", text_bytes("aaa"))}).bytes);
      });
  EXPECT_TRUE(points.completed);
  std::printf("template crash points: %d; %d left none, %d a whole one, %d a temporary file\n",
              points.deaths, absent, complete, temporaries_left);
  EXPECT_GT(absent, 0);
}

}  // namespace
}  // namespace crash_points_test
}  // namespace zelmor::test
