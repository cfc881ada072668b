// Where texts lie and which end their positions count from, read through
// the library reader as every run reads a library: this version's library
// (a header in force) against bytes added behind it, a cut, and an earlier
// version's import; an earlier version's library before and after its first
// change here; and bytes that only look like a header or an extension.
#include "store/library_layout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "store/container.h"
#include "support/container_builder.h"
#include "support/ends_run.h"
#include "support/test_support.h"

namespace zelmor {
namespace library_layout_test {
namespace {

using test::Bytes;

constexpr size_t kImage = 3000;

class LibraryLayoutTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  const std::string path = dir.file("lib");
  const Bytes image = test::fake_image(kImage);
  const std::vector<Bytes> texts = {test::sample_text(4000, 1), test::sample_text(200, 2),
                                    test::sample_text(5000, 3)};
  std::optional<Container> lib;

  std::vector<test::StoredEntry> entries() const {
    std::vector<test::StoredEntry> e;
    for (size_t i = 0; i < texts.size(); ++i) {
      e.push_back(
          test::stored_entry(test::padded_name("T" + std::to_string(i + 1) + ".TXT"), texts[i]));
      e.back().real_name = "Text " + std::to_string(i + 1) + ".txt";
    }
    return e;
  }

  Container& read() {
    lib.emplace(path, static_cast<int64_t>(kImage));
    lib->read_or_end_run();
    return *lib;
  }

  // Entry k's bytes where the reader finds them; empty when its span is
  // damaged.
  Bytes text_of(int k) const {
    const EntrySpan span = lib->entry_span(k);
    if (!span.sound()) return {};
    const Bytes all = test::read_bytes(path);
    return Bytes(all.begin() + span.start, all.begin() + span.end());
  }

  void expect_texts(const std::vector<Bytes>& expected) const {
    ASSERT_EQ(lib->count(), static_cast<int16_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(text_of(static_cast<int>(i) + 1), expected[i]) << "text " << i + 1;
    }
  }
};

TEST_F(LibraryLayoutTest, ThisVersionsLibraryCountsPositionsFromTheSizeItsHeaderRecords) {
  test::write_bytes(path, test::build_library(image, entries()).bytes);
  const int64_t size = static_cast<int64_t>(test::read_bytes(path).size());
  read();
  EXPECT_TRUE(lib->layout().header_in_force);
  EXPECT_EQ(lib->text_area().first,
            static_cast<int64_t>(kImage + kRecordSize + test::kLibraryFront));
  EXPECT_EQ(lib->text_area().end, size);
  expect_texts(texts);
  EXPECT_EQ(lib->entry(2).real_name, "Text 2.txt");
  EXPECT_EQ(lib->entry(3).checksum, checksum128(texts[2]));
  EXPECT_EQ(lib->entries().free_bytes(lib->text_area()), 0) << "header and extension hold none";

  // Bytes added behind the library change no text.
  Bytes grown = test::read_bytes(path);
  for (const char c : std::string("junk\n")) grown.push_back(static_cast<uint8_t>(c));
  test::write_bytes(path, grown);
  read();
  EXPECT_EQ(lib->text_area().end, size);
  EXPECT_EQ(lib->text_area().present, size + 5);
  expect_texts(texts);
}

TEST_F(LibraryLayoutTest, AfterACutEveryTextWhoseBytesAllArrivedReadsExactly) {
  test::write_bytes(path, test::build_library(image, entries()).bytes);
  const int64_t size = static_cast<int64_t>(test::read_bytes(path).size());
  ASSERT_EQ(truncate(path.c_str(), size - 1000), 0);
  read();
  EXPECT_TRUE(lib->layout().header_in_force);
  EXPECT_EQ(text_of(1), texts[0]);
  EXPECT_EQ(text_of(2), texts[1]);
  EXPECT_EQ(lib->entry_span(3).damage, EntryDamage::kCutShort);
}

// An earlier version imports into this version's library: it appends and
// adds to every offset, and rewrites the record the header names. The
// library is then read by the earlier rules, every text exactly, and the
// texts it knew keep their names and checksums. The next change here puts
// the header in force again and gives the new text its checksum.
TEST_F(LibraryLayoutTest, AnEarlierVersionsImportIntoThisVersionsLibraryReadsExactly) {
  test::write_bytes(path, test::build_library(image, entries()).bytes);
  const Bytes added = test::sample_text(777, 9);
  test::import_as_an_earlier_version(path, kImage, test::padded_name("NEW.TXT"), added);
  const int64_t size = static_cast<int64_t>(test::read_bytes(path).size());
  read();
  EXPECT_EQ(lib->layout().header.status, HeaderStatus::kValid);
  EXPECT_FALSE(lib->layout().header_in_force);
  EXPECT_FALSE(lib->layout().extension_current);
  EXPECT_EQ(lib->text_area().end, size);
  expect_texts({texts[0], texts[1], texts[2], added});
  EXPECT_EQ(lib->entry(1).real_name, "Text 1.txt");
  EXPECT_EQ(lib->entry(1).checksum, checksum128(texts[0]));
  EXPECT_FALSE(lib->entry(4).checksum);

  lib->set_description(4, "theirs");
  EXPECT_FALSE(test::end_code([&] { lib->write_or_end_run(); }));
  EXPECT_EQ(static_cast<int64_t>(test::read_bytes(path).size()), size) << "all in place";
  read();
  EXPECT_TRUE(lib->layout().header_in_force);
  EXPECT_TRUE(lib->layout().extension_current);
  expect_texts({texts[0], texts[1], texts[2], added});
  EXPECT_EQ(lib->entry(4).checksum, checksum128(added));
  EXPECT_EQ(lib->entry(2).real_name, "Text 2.txt");
}

// A library made by the earlier rules opens, gains the extension behind its
// texts at its first change, and reads the same texts after; an earlier
// version's import behind that extension still finds it (right before the
// text it appended), and the next change here writes it anew at the end.
TEST_F(LibraryLayoutTest, AnEarlierLibraryGainsTheExtensionAndKeepsItAcrossAnEarlierImport) {
  test::write_bytes(path, test::build_container(image, entries()).bytes);
  read();
  EXPECT_EQ(lib->layout().header.status, HeaderStatus::kAbsent);
  EXPECT_EQ(lib->layout().extension_status, ExtensionStatus::kAbsent);
  expect_texts(texts);
  lib->set_real_name(2, "Zweiter Text.txt");
  EXPECT_FALSE(test::end_code([&] { lib->write_or_end_run(); }));
  read();
  EXPECT_EQ(lib->layout().header.status, HeaderStatus::kAbsent) << "until it is compacted";
  EXPECT_EQ(lib->layout().extension_status, ExtensionStatus::kValid);
  EXPECT_EQ(lib->entries().free_bytes(lib->text_area()), 0) << "the extension is no free space";
  expect_texts(texts);
  EXPECT_EQ(lib->entry(2).real_name, "Zweiter Text.txt");
  EXPECT_EQ(lib->entry(1).checksum, checksum128(texts[0]));

  const Bytes added = test::sample_text(500, 8);
  test::import_as_an_earlier_version(path, kImage, test::padded_name("NEW.TXT"), added);
  read();
  EXPECT_EQ(lib->layout().extension_status, ExtensionStatus::kValid);
  EXPECT_FALSE(lib->layout().extension_current);
  expect_texts({texts[0], texts[1], texts[2], added});
  EXPECT_EQ(lib->entry(2).real_name, "Zweiter Text.txt");
  const int64_t before = static_cast<int64_t>(test::read_bytes(path).size());
  lib->set_description(1, "mine");
  EXPECT_FALSE(test::end_code([&] { lib->write_or_end_run(); }));
  EXPECT_EQ(static_cast<int64_t>(test::read_bytes(path).size()),
            before + static_cast<int64_t>(kExtensionSize));
  read();
  EXPECT_TRUE(lib->layout().extension_current);
  expect_texts({texts[0], texts[1], texts[2], added});
  EXPECT_EQ(lib->entries().free_bytes(lib->text_area()), static_cast<int64_t>(kExtensionSize))
      << "the extension it replaced";
  EXPECT_EQ(lib->entry(4).checksum, checksum128(added));
}

// An earlier library whose only text holds the bytes of a header and an
// extension right behind the record, or of an extension at the end of the
// file (parts of libraries stored as a text): they are that text's, never
// the library's, and a change here leaves them as they are.
TEST_F(LibraryLayoutTest, BytesThatOnlyLookLikeAHeaderOrAnExtensionAreATextsBytes) {
  const Bytes with_header = test::build_library(image, entries()).bytes;
  test::write_bytes(path, test::build_container(image, entries()).bytes);
  read();
  EXPECT_FALSE(test::end_code([&] { lib->write_or_end_run(); }));  // its extension at the end
  const Bytes with_extension = test::read_bytes(path);
  const auto behind_record = static_cast<std::ptrdiff_t>(kImage + kRecordSize);
  for (const Bytes* inner : {&with_header, &with_extension}) {
    const Bytes posing(inner->begin() + behind_record, inner->end());
    test::write_bytes(path, test::build_container(
                                image, {test::stored_entry(test::padded_name("LIB.BIN"), posing)})
                                .bytes);
    read();
    EXPECT_EQ(lib->layout().header.status, HeaderStatus::kAbsent);
    EXPECT_EQ(lib->layout().extension_status, ExtensionStatus::kAbsent);
    expect_texts({posing});
    lib->set_description(1, "a library inside");
    EXPECT_FALSE(test::end_code([&] { lib->write_or_end_run(); }));
    read();
    expect_texts({posing});
    EXPECT_EQ(lib->entry(1).checksum, checksum128(posing));
  }
}

}  // namespace
}  // namespace library_layout_test
}  // namespace zelmor
