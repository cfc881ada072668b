// Fields are read byte by byte in the header's own byte order, so the
// machine this runs on never matters. Offsets of the fields are those of
// the System V ABI's ELF32 and ELF64 headers and section headers.
#include "platform/process/elf_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace zelmor::elf {
namespace {

constexpr uint8_t kMagic[] = {0x7f, 'E', 'L', 'F'};
constexpr size_t kClassAt = 4;
constexpr size_t kDataAt = 5;
constexpr uint8_t kClass32 = 1, kClass64 = 2;
constexpr uint8_t kLittleEndian = 1, kBigEndian = 2;
constexpr size_t kMachineAt = 18;
constexpr size_t kNarrowSectionHeader = 40, kWideSectionHeader = 64;
constexpr uint32_t kSectionNote = 7;  // SHT_NOTE
// Past this no image is taken for one: a library's texts lie within 2^31
// bytes of its end, and nobody builds a program of a terabyte.
constexpr uint64_t kLargestImage = uint64_t{1} << 40;
constexpr size_t kMostNoteField = 32;

// The fields of one header, wide or narrow, in its byte order.
class Fields {
 public:
  Fields(std::span<const uint8_t> bytes, bool big_endian) : bytes_(bytes), big_(big_endian) {}

  uint64_t get(size_t at, size_t width) const {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
      const uint8_t byte = bytes_[big_ ? at + i : at + width - 1 - i];
      value = (value << 8) | byte;
    }
    return value;
  }

 private:
  std::span<const uint8_t> bytes_;
  bool big_;
};

// Where a field lies: ELF32's place and width, then ELF64's.
struct Field {
  size_t narrow_at, narrow_width, wide_at, wide_width;
  uint64_t of(const Fields& fields, bool wide) const {
    return wide ? fields.get(wide_at, wide_width) : fields.get(narrow_at, narrow_width);
  }
};
constexpr Field kSectionTableAt{32, 4, 40, 8};  // e_shoff
constexpr Field kSectionEntrySize{46, 2, 58, 2};
constexpr Field kSectionCount{48, 2, 60, 2};
constexpr Field kSectionType{4, 4, 4, 4};
constexpr Field kSectionOffset{16, 4, 24, 8};
constexpr Field kSectionSize{20, 4, 32, 8};
constexpr Field kSectionAlign{32, 4, 48, 8};

bool fits(uint64_t at, uint64_t count, uint64_t end) {
  return at <= end && count <= end - at;
}

bool printable(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// The NUL-ended field at `at` of a note's description; none when it is
// not one of a few printable characters.
std::optional<std::string> note_field(std::span<const uint8_t> desc, size_t& at) {
  const auto* start = desc.data() + at;
  const auto* end = static_cast<const uint8_t*>(std::memchr(start, 0, desc.size() - at));
  if (end == nullptr) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(start), static_cast<size_t>(end - start));
  at += text.size() + 1;
  if (text.empty() || text.size() > kMostNoteField || !printable(text)) return std::nullopt;
  return text;
}

size_t padded(size_t size, size_t align) {
  return (size + align - 1) / align * align;
}

// The program note among the notes of one section's bytes.
std::optional<ProgramNote> note_in(std::span<const uint8_t> notes, bool big_endian, size_t align) {
  constexpr size_t kNoteHeader = 12;
  size_t at = 0;
  while (notes.size() - at >= kNoteHeader) {
    const Fields fields(notes.subspan(at, kNoteHeader), big_endian);
    const uint64_t name_size = fields.get(0, 4), desc_size = fields.get(4, 4);
    const uint64_t type = fields.get(8, 4);
    const size_t rest = notes.size() - at - kNoteHeader;
    if (name_size > rest || desc_size > rest) return std::nullopt;
    const size_t name_room = padded(static_cast<size_t>(name_size), align);
    if (name_room > rest || desc_size > rest - name_room) return std::nullopt;
    const auto name = notes.subspan(at + kNoteHeader, static_cast<size_t>(name_size));
    const auto desc = notes.subspan(at + kNoteHeader + name_room, static_cast<size_t>(desc_size));
    if (type == kProgramNoteType && name.size() == sizeof kNoteOwner &&
        std::memcmp(name.data(), kNoteOwner, sizeof kNoteOwner) == 0) {
      size_t field = 0;
      auto version = note_field(desc, field);
      auto machine = version ? note_field(desc, field) : std::nullopt;
      if (!machine) return std::nullopt;
      return ProgramNote{std::move(*version), std::move(*machine)};
    }
    const size_t desc_room = padded(static_cast<size_t>(desc_size), align);
    if (desc_room > rest - name_room) return std::nullopt;
    at += kNoteHeader + name_room + desc_room;
  }
  return std::nullopt;
}

}  // namespace

const char* problem_text(ImageProblem problem) {
  switch (problem) {
    case ImageProblem::kNone:
      return "";
    case ImageProblem::kNotElf:
      return "not an ELF file";
    case ImageProblem::kUnknownForm:
      return "an ELF header of no known form";
    case ImageProblem::kNoSectionTable:
      return "an ELF file without a section table";
    case ImageProblem::kBeyondReach:
      return "an ELF header that places its section table out of reach";
  }
  return "";
}

ImageExtent image_extent_of_header(std::span<const uint8_t> header) {
  ImageExtent image;
  if (header.size() < kNarrowHeaderSize || std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) {
    image.problem = ImageProblem::kNotElf;
    return image;
  }
  const uint8_t form = header[kClassAt], data = header[kDataAt];
  image.wide = form == kClass64;
  image.big_endian = data == kBigEndian;
  if ((form != kClass32 && form != kClass64) || (data != kLittleEndian && data != kBigEndian) ||
      (image.wide && header.size() < kWideHeaderSize)) {
    image.problem = ImageProblem::kUnknownForm;
    return image;
  }
  const Fields fields(header, image.big_endian);
  image.machine = static_cast<uint16_t>(fields.get(kMachineAt, 2));
  image.section_table = kSectionTableAt.of(fields, image.wide);
  image.section_entry_size = static_cast<uint16_t>(kSectionEntrySize.of(fields, image.wide));
  image.sections = static_cast<uint16_t>(kSectionCount.of(fields, image.wide));
  if (image.section_table == 0 || image.sections == 0) {
    image.problem = ImageProblem::kNoSectionTable;
    return image;
  }
  if (image.section_entry_size != (image.wide ? kWideSectionHeader : kNarrowSectionHeader)) {
    image.problem = ImageProblem::kUnknownForm;
    return image;
  }
  const uint64_t table = uint64_t{image.section_entry_size} * image.sections;
  if (!fits(image.section_table, table, kLargestImage)) {
    image.problem = ImageProblem::kBeyondReach;
    return image;
  }
  image.size = static_cast<int64_t>(image.section_table + table);
  return image;
}

ImageExtent image_extent(const ReadAt& read) {
  std::array<uint8_t, kWideHeaderSize> header{};
  if (read(0, header.data(), kWideHeaderSize)) return image_extent_of_header(header);
  // A 32-bit image may be shorter than a 64-bit header.
  if (read(0, header.data(), kNarrowHeaderSize)) {
    return image_extent_of_header(std::span<const uint8_t>(header).first(kNarrowHeaderSize));
  }
  ImageExtent image;
  image.problem = ImageProblem::kNotElf;
  return image;
}

std::optional<ProgramNote> program_note(const ReadAt& read, const ImageExtent& image) {
  if (image.problem != ImageProblem::kNone || image.sections > kMostSections) return std::nullopt;
  const auto end = static_cast<uint64_t>(image.size);
  const size_t entry = image.section_entry_size;
  std::vector<uint8_t> table(entry * image.sections);
  if (!read(image.section_table, table.data(), table.size())) return std::nullopt;
  size_t note_bytes = 0;
  std::vector<uint8_t> notes;
  for (size_t k = 0; k < image.sections; ++k) {
    const Fields fields(std::span<const uint8_t>(table).subspan(k * entry, entry),
                        image.big_endian);
    if (kSectionType.of(fields, image.wide) != kSectionNote) continue;
    const uint64_t at = kSectionOffset.of(fields, image.wide);
    const uint64_t size = kSectionSize.of(fields, image.wide);
    if (!fits(at, size, end) || size > kMostNoteBytes - note_bytes) continue;
    note_bytes += static_cast<size_t>(size);
    notes.resize(static_cast<size_t>(size));
    if (!read(at, notes.data(), notes.size())) continue;
    const size_t align = kSectionAlign.of(fields, image.wide) == 8 ? 8 : 4;
    if (auto note = note_in(notes, image.big_endian, align)) return note;
  }
  return std::nullopt;
}

std::string program_name(const std::optional<ProgramNote>& note) {
  if (!note) return "unknown";
  return "Zelmor " + note->version + " (" + note->machine + ")";
}

}  // namespace zelmor::elf
