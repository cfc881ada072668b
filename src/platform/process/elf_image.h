// The program image at the start of a file, as its ELF header describes it,
// read as data and never loaded: how many bytes it takes (where a library's
// record lies behind it) and the note that names the program it is. Any ELF
// file is read alike, 32- or 64-bit, either byte order, any machine, so an
// x86-64 program reads an arm64 library and the other way round.
//
// The image ends where its section table ends: the linker writes that table
// last. A file without one has no size to go by and is refused.
//
// Invariants: every byte is read through `ReadAt`, at a position and count
// checked first against overflow and against the image's own extent; a read
// never reaches past the image, so a caller's bounds hold whatever the
// header says. At most kMostSections section headers and kMostNoteBytes of
// notes are looked at, so a hostile table costs little time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace zelmor::elf {

// Reads `count` bytes at `position` into `out`; false when the file holds
// fewer there (or cannot be read).
using ReadAt = std::function<bool(uint64_t position, uint8_t* out, size_t count)>;

// Why a file holds no program image to go by.
enum class ImageProblem : uint8_t {
  kNone,
  kNotElf,          // no ELF magic at its start
  kUnknownForm,     // a class or byte order that is neither 32/64-bit nor little/big-endian
  kNoSectionTable,  // no section table: nothing tells where the image ends
  kBeyondReach,     // the section table would end past any file this program handles
};

// What a problem is called in a refusal ("not an ELF file").
const char* problem_text(ImageProblem problem);

struct ImageExtent {
  ImageProblem problem = ImageProblem::kNone;
  int64_t size = 0;         // the image's bytes: the section table's end
  bool wide = false;        // ELF64
  bool big_endian = false;  // the header's byte order
  uint16_t machine = 0;     // e_machine
  uint64_t section_table = 0;
  uint16_t section_entry_size = 0;
  uint16_t sections = 0;
};

// The smallest ELF header (ELF32's); ELF64's is kWideHeaderSize.
inline constexpr size_t kNarrowHeaderSize = 52;
inline constexpr size_t kWideHeaderSize = 64;
inline constexpr uint16_t kMostSections = 4096;
inline constexpr size_t kMostNoteBytes = 64 << 10;

// The extent from the header at the start of the file.
ImageExtent image_extent(const ReadAt& read);
// The same from the header's bytes in memory (the running image's own).
ImageExtent image_extent_of_header(std::span<const uint8_t> header);

// The note every Zelmor image carries (an SHT_NOTE section written at build
// time): owner "Zelmor", type kProgramNoteType, its description the version
// and the machine, each ended by a NUL ("1.0.0\0x86-64\0").
inline constexpr char kNoteOwner[] = "Zelmor";
inline constexpr uint32_t kProgramNoteType = 1;

struct ProgramNote {
  std::string version;  // "1.0.0"
  std::string machine;  // "x86-64", "arm64"
};

// The program note of the image, when it carries one that reads as text
// (printable ASCII, at most 32 bytes each); none otherwise.
std::optional<ProgramNote> program_note(const ReadAt& read, const ImageExtent& image);

// "Zelmor 1.0.0 (x86-64)", or "unknown" without a note.
std::string program_name(const std::optional<ProgramNote>& note);

}  // namespace zelmor::elf
