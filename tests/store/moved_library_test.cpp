// A library's path swapped while a run holds it: `mv lib lib.moved; ln -s
// victim lib`, or any other file put in its place. After its next lock the run
// finds that the path no longer names the file it holds and refuses with a
// reason; no byte reaches the file now at the path, and the held library is
// left as it was. A library of this very program with the same owner at the
// path (a compaction renamed it over the old one) is followed instead: the
// run holds it, locks it and reads it again, and writes there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/process/self_image.h"
#include "store/container.h"
#include "store/library_extension.h"
#include "support/container_builder.h"
#include "support/ends_run.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using test::Bytes;

// This test program's own image: a library built on it holds "this
// program's image" as the run checks it.
Bytes own_image() {
  const int64_t size = elf_image_size("/proc/self/exe");
  Bytes image = test::read_bytes("/proc/self/exe");
  image.resize(static_cast<size_t>(size));
  return image;
}

class MovedLibrary : public ::testing::Test {
 public:
  test::TempDir dir;
  const Bytes image = own_image();
  const std::string path = dir.file("lib");
  const std::string moved = dir.file("lib.moved");
  const std::string victim = dir.file("thesis.pdf");
  const Bytes victim_bytes = test::text_bytes("%PDF the owner's thesis");
  Bytes library_bytes;
  std::optional<Container> lib;

  void SetUp() override {
    for (const std::string& file : {path, moved}) std::filesystem::remove(file);
    library_bytes =
        test::build_container(image, {test::stored_entry("Z.TXT       ", test::text_bytes("zzzz")),
                                      test::stored_entry("A.TXT       ", test::text_bytes("a"))})
            .bytes;
    test::write_bytes(path, library_bytes);
    test::write_bytes(victim, victim_bytes);
    lib.emplace(path, static_cast<int64_t>(image.size()));
    lib->read_or_end_run();
    lib->set_description(2, "changed by this run");
  }

  void swap_in(const std::function<void()>& put_at_path) {
    ASSERT_EQ(std::rename(path.c_str(), moved.c_str()), 0);
    put_at_path();
  }

  // A library of this program written beside the old one without Z.TXT (as a
  // compaction after its removal would), renamed over its path.
  void replace_with_library(uid_t owner) {
    const std::string fresh = dir.file("lib.new");
    test::write_bytes(fresh, test::build_container(
                                 image, {test::stored_entry("A.TXT       ", test::text_bytes("a"))})
                                 .bytes);
    ASSERT_EQ(chown(fresh.c_str(), owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
  }

  file_record_type record_of(const std::string& file) const {
    const Bytes bytes = test::read_bytes(file);
    RecordBytes raw{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(image.size()), kRecordSize,
                raw.begin());
    return decode_record(raw);
  }
};

TEST_F(MovedLibrary, AnyOtherFileAtThePathIsRefusedAndReceivesNothing) {
  struct Case {
    const char* what;
    std::function<void(MovedLibrary&)> put;
  };
  const Case cases[] = {
      {"a symbolic link to the owner's file",
       [](MovedLibrary& t) { ASSERT_EQ(symlink(t.victim.c_str(), t.path.c_str()), 0); }},
      {"a hard link to the owner's file",
       [](MovedLibrary& t) { ASSERT_EQ(link(t.victim.c_str(), t.path.c_str()), 0); }},
      {"a library of this program owned by someone else",
       [](MovedLibrary& t) { t.replace_with_library(12345); }},
      {"nothing", [](MovedLibrary&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    swap_in([&] { c.put(*this); });
    const Bytes at_path_before = std::filesystem::exists(path) ? test::read_bytes(path) : Bytes{};
    std::string reason;
    try {
      lib->write_changes_or_end_run();
      ADD_FAILURE() << "the write went on";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.code, code_value(ExitCode::kWriteError));
      reason = ended.reason;
    }
    EXPECT_NE(reason.find("no longer names the library"), std::string::npos) << reason;
    EXPECT_EQ(test::read_bytes(victim), victim_bytes);
    EXPECT_EQ(test::read_bytes(moved), library_bytes);
    if (!at_path_before.empty()) {
      EXPECT_EQ(test::read_bytes(path), at_path_before);
    }
  }
}

TEST_F(MovedLibrary, ALibraryOfThisProgramAndOwnerRenamedOverThePathIsFollowed) {
  ASSERT_EQ(link(path.c_str(), moved.c_str()), 0);  // the old file, kept to look at
  replace_with_library(geteuid());
  EXPECT_FALSE(test::ends_run([&] { lib->write_changes_or_end_run(); }));
  EXPECT_EQ(test::read_bytes(moved), library_bytes);
  // The change was merged into the library now at the path and written there.
  const file_record_type now = record_of(path);
  ASSERT_EQ(count_files(now), 1);
  EXPECT_EQ(now[1].name.str(), "A.TXT       ");
  EXPECT_EQ(now[1].description.str(), "changed by this run");
  EXPECT_EQ(lib->count(), 1);
  // Its one text, now followed by the extension the write appended.
  EXPECT_EQ(lib->entry_span(1).start, static_cast<int64_t>(test::read_bytes(path).size()) - 1 -
                                          static_cast<int64_t>(kExtensionSize));
}

}  // namespace
}  // namespace zelmor
