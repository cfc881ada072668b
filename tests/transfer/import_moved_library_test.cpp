// The attack on a shared directory during an import: `mv lib lib.moved;
// ln -s victim lib`. Whenever the path is swapped, the victim never receives
// a byte: before the import's lock the run refuses, since the path no longer
// names the library it holds; inside the copy every byte and the record go
// to the held library, now named lib.moved, which lists them all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/ends_run.h"
#include "transfer/import_fixture.h"

namespace zelmor::test {
namespace {

class ImportMovedLibrary : public ImportRun {
 protected:
  const std::string victim = dir.file("thesis.pdf");
  const Bytes victim_bytes = text_bytes("%PDF the owner's thesis");
  const Bytes text = sample_text(200000, 3);  // several copy units

  void SetUp() override {
    ImportRun::SetUp();
    write_bytes(victim, victim_bytes);
    put("in/a.txt", text);
    the_container().read_or_end_run();  // as every run reads its library first
  }

  void swap() {
    ASSERT_EQ(std::rename(container.c_str(), (container + ".moved").c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), container.c_str()), 0);
  }
};

TEST_F(ImportMovedLibrary, SwappedBeforeTheLockTheImportIsRefused) {
  const Bytes library = bytes();
  swap();
  EXPECT_EQ(import({"in/*.txt"}), code_value(ExitCode::kReadError));
  EXPECT_EQ(read_bytes(victim), victim_bytes);
  EXPECT_EQ(read_bytes(container + ".moved"), library);
}

TEST_F(ImportMovedLibrary, SwappedInsideTheCopyEveryByteGoesToTheHeldLibrary) {
  fault::call_nth(fault::Op::kWrite, 2, [this] { swap(); });
  EXPECT_EQ(import({"in/*.txt"}), 0);
  EXPECT_EQ(read_bytes(victim), victim_bytes);
  container += ".moved";
  expect_entries({{"A.TXT", text}});
}

}  // namespace
}  // namespace zelmor::test
