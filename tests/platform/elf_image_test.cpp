// Program images read as data: the extent and the program note of every
// ELF form (32/64-bit, either byte order, any machine), the refusals of
// what is no image to go by, and no read ever past the image, whatever its
// header says.
#include "platform/process/elf_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/elf_builder.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using test::Bytes;

// Reads `bytes` as a file would be read, and remembers the furthest byte
// any read asked for.
struct BytesFile {
  const Bytes& bytes;
  uint64_t furthest = 0;
  elf::ReadAt reader() {
    return [this](uint64_t at, uint8_t* out, size_t count) {
      furthest = std::max<uint64_t>(furthest, at + count);
      if (at > bytes.size() || count > bytes.size() - at) return false;
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), count, out);
      return true;
    };
  }
};

struct Form {
  test::ElfForm form;
  const char* name;
};
constexpr Form kForms[] = {
    {{true, false, 62}, "ELF64 little-endian x86-64"},
    {{true, false, 183}, "ELF64 little-endian arm64"},
    {{true, true, 43}, "ELF64 big-endian sparc64"},
    {{false, false, 40}, "ELF32 little-endian arm"},
    {{false, true, 8}, "ELF32 big-endian mips"},
};

TEST(ElfImage, EveryFormGivesItsExtentAndItsNote) {
  for (const Form& f : kForms) {
    SCOPED_TRACE(f.name);
    const Bytes image = test::elf_image(
        7000, f.form, {test::ElfNote{"GNU", 3, {1, 2, 3, 4}}, test::zelmor_note("1.2.3", "arm64")});
    Bytes file = image;
    file.resize(image.size() + 9000, 0xAA);  // a library's record and texts behind it
    BytesFile read{file};
    const elf::ImageExtent extent = elf::image_extent(read.reader());
    ASSERT_EQ(extent.problem, elf::ImageProblem::kNone);
    EXPECT_EQ(extent.size, static_cast<int64_t>(image.size()));
    EXPECT_EQ(extent.machine, f.form.machine);
    const auto note = elf::program_note(read.reader(), extent);
    ASSERT_TRUE(note);
    EXPECT_EQ(elf::program_name(note), "Zelmor 1.2.3 (arm64)");
    EXPECT_LE(read.furthest, image.size()) << "nothing read past the image";
  }
}

TEST(ElfImage, WhatIsNoImageToGoBy) {
  const Bytes good = test::elf_image(4096);
  const auto with = [&](size_t at, std::vector<uint8_t> patch) {
    Bytes bytes = good;
    std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
  };
  struct Case {
    const char* what;
    Bytes bytes;
    elf::ImageProblem problem;
  };
  const Case cases[] = {
      {"empty", {}, elf::ImageProblem::kNotElf},
      {"a text", test::text_bytes("#!/bin/sh\necho hello, this is no program image at all\n"),
       elf::ImageProblem::kNotElf},
      {"shorter than any header", Bytes(good.begin(), good.begin() + 40),
       elf::ImageProblem::kNotElf},
      {"class 3", with(4, {3}), elf::ImageProblem::kUnknownForm},
      {"byte order 0", with(5, {0}), elf::ImageProblem::kUnknownForm},
      {"no section table (offset 0)", with(40, {0, 0, 0, 0, 0, 0, 0, 0}),
       elf::ImageProblem::kNoSectionTable},
      {"no sections", with(60, {0, 0}), elf::ImageProblem::kNoSectionTable},
      {"odd section header size", with(58, {50, 0}), elf::ImageProblem::kUnknownForm},
      {"a table a petabyte out", with(40, {0, 0, 0, 0, 0, 0, 4, 0}),
       elf::ImageProblem::kBeyondReach},
      {"a table at the last offset", with(40, {0xf0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}),
       elf::ImageProblem::kBeyondReach},
  };
  for (const Case& c : cases) {
    BytesFile read{c.bytes};
    EXPECT_EQ(elf::image_extent(read.reader()).problem, c.problem) << c.what;
    EXPECT_STRNE(elf::problem_text(c.problem), "") << c.what;
  }
}

// Notes that cannot be the program's: another owner or type, a description
// that is no text, sizes that run past the section, a section outside the
// image. None is taken, and none makes a read reach past the image.
TEST(ElfImage, ANoteThatIsNotOneIsUnknown) {
  const std::vector<uint8_t> no_nul = {'1', '.', '0'};
  const std::vector<uint8_t> control = {'1', 0x1b, '0', 0, 'x', 0};
  struct Case {
    const char* what;
    std::vector<test::ElfNote> notes;
  };
  const Case cases[] = {
      {"none", {}},
      {"another owner", {test::ElfNote{"Zelmon", 1, test::zelmor_note("1", "x").description}}},
      {"another type", {test::ElfNote{"Zelmor", 2, test::zelmor_note("1", "x").description}}},
      {"no NUL", {test::ElfNote{"Zelmor", 1, no_nul}}},
      {"a control character", {test::ElfNote{"Zelmor", 1, control}}},
      {"a version too long", {test::zelmor_note(std::string(40, '9'), "x86-64")}},
  };
  for (const Case& c : cases) {
    const Bytes image = test::elf_image(3000, {}, c.notes);
    BytesFile read{image};
    const elf::ImageExtent extent = elf::image_extent(read.reader());
    EXPECT_FALSE(elf::program_note(read.reader(), extent)) << c.what;
    EXPECT_EQ(elf::program_name(std::nullopt), "unknown");
  }
  // A note whose description size runs past its section, and a note
  // section placed past the image's end.
  Bytes image = test::elf_image(3000, {}, {test::zelmor_note("1.0.0", "x86-64")});
  const size_t table = image.size() - 3 * 64;
  Bytes overrun = image;
  test::ElfWriter(overrun, false).put(64 + 4, 5000, 4);  // the note's description size
  Bytes outside = image;
  test::ElfWriter(outside, false).put(table + 64 + 24, image.size() - 8, 8);
  Bytes huge = image;
  test::ElfWriter(huge, false).put(table + 64 + 32, uint64_t{1} << 62, 8);
  for (const Bytes* bytes : {&overrun, &outside, &huge}) {
    BytesFile read{*bytes};
    const elf::ImageExtent extent = elf::image_extent(read.reader());
    ASSERT_EQ(extent.problem, elf::ImageProblem::kNone);
    EXPECT_FALSE(elf::program_note(read.reader(), extent));
    EXPECT_LE(read.furthest, bytes->size());
  }
}

// The built image names itself; another program names nothing.
TEST(ElfImage, TheBuiltImageCarriesItsNote) {
  const Bytes image = test::read_bytes(ZELMOR_IMAGE);
  BytesFile read{image};
  const elf::ImageExtent extent = elf::image_extent(read.reader());
  ASSERT_EQ(extent.problem, elf::ImageProblem::kNone);
  EXPECT_EQ(extent.size, static_cast<int64_t>(image.size()));
  const auto note = elf::program_note(read.reader(), extent);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->version, ZELMOR_VERSION);
#if defined(__x86_64__)
  EXPECT_EQ(note->machine, "x86-64");
#elif defined(__aarch64__)
  EXPECT_EQ(note->machine, "arm64");
#endif
  const Bytes other = test::read_bytes("/bin/true");
  BytesFile other_read{other};
  const elf::ImageExtent other_extent = elf::image_extent(other_read.reader());
  EXPECT_EQ(other_extent.problem, elf::ImageProblem::kNone);
  EXPECT_FALSE(elf::program_note(other_read.reader(), other_extent));
}

}  // namespace
}  // namespace zelmor
