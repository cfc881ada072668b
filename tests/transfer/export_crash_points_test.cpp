// An export killed at each of its file operations in turn (crash points
// through the fault seam): the library is never changed, every target is
// either as it was (absent, or a file already there) or the entry's bytes
// whole, the entries come out in order, and the next export writes them all.
// A killed run cannot remove its temporary file: what it leaves is hidden
// (no pattern of an import finds it), and the next export removes it. The
// points that leave one are counted and printed with the rest.
#include <cstdio>
#include <string>

#include "export_fixture.h"
#include "support/crash_points.h"

namespace zelmor::test {
namespace {

class ExportCrashPoints : public ExportTest {};

TEST_F(ExportCrashPoints, AnExportKilledAtAnyFileOperationLeavesEachFileAsItWasOrWhole) {
  const Stored a = stored("A.TXT", sample_text(1000, 1));
  const Stored b = stored("B.TXT", sample_text(70000, 2));  // more than one copy unit
  const Stored c = stored("C.TXT", sample_text(10, 3));
  store({a, b, c});
  const Bytes library = read_bytes(container_path());
  const Bytes old_b = text_bytes("already here\r\n");
  const std::vector<std::pair<std::string, const Stored*>> targets = {
      {"A.TXT", &a}, {"B.TXT", &b}, {"C.TXT", &c}};

  const auto clear = [&] {
    for (const std::string& name : files()) std::filesystem::remove(name);
    write_bytes("B.TXT", old_b);
  };
  int temporaries_left = 0, all_done = 0;
  const CrashPoints points = for_each_crash_point(
      clear, [&] { (void)run(1, 3); },
      [&](int n) {
        SCOPED_TRACE("killed at file operation " + std::to_string(n));
        EXPECT_EQ(read_bytes(container_path()), library);
        bool earlier_whole = true;
        int whole = 0;
        for (const auto& [name, entry] : targets) {
          const bool there = std::filesystem::exists(name);
          const bool is_whole = there && read_bytes(name) == entry->data;
          if (name == "B.TXT" && !is_whole) {
            EXPECT_EQ(read_bytes(name), old_b) << "the file already there was harmed";
          } else if (!is_whole) {
            EXPECT_FALSE(there) << name << " left partial";
          }
          if (is_whole) {
            EXPECT_TRUE(earlier_whole) << name << " written before an earlier entry";
            expect_exported(name, *entry);
            ++whole;
          }
          earlier_whole = earlier_whole && is_whole;
        }
        all_done += whole == 3;
        for (const std::string& name : files()) {
          if (name != "A.TXT" && name != "B.TXT" && name != "C.TXT") {
            EXPECT_TRUE(name.starts_with(".zelmor-export-")) << name;
            ++temporaries_left;
            break;
          }
        }

        bind(container_path());
        ASSERT_TRUE(run(1, 3)) << "the next export";
        for (const auto& [name, entry] : targets) expect_exported(name, *entry);
        EXPECT_EQ(files(), (std::set<std::string>{"A.TXT", "B.TXT", "C.TXT"}))
            << "the next export removes what a killed one left";
      });
  EXPECT_TRUE(points.completed);
  std::printf("export crash points: %d; %d left a temporary file, %d had written every file\n",
              points.deaths, temporaries_left, all_done);
}

}  // namespace
}  // namespace zelmor::test
