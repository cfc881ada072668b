// The note that names the program in its own image: an ELF note section
// (owner "Zelmor", its description the version and the machine), written
// by the build into the image alone, so that a run reading any library as
// data can say which program that library carries (elf::program_note).
// Kept by the linker although nothing refers to it: the section is marked
// to be retained through --gc-sections, and, being allocated, survives the
// stripping of the image's symbols.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#ifndef ZELMOR_VERSION
#define ZELMOR_VERSION "unknown"
#endif

namespace {

#if defined(__x86_64__)
constexpr std::string_view kMachine = "x86-64";
#elif defined(__aarch64__)
constexpr std::string_view kMachine = "arm64";
#elif defined(__i386__)
constexpr std::string_view kMachine = "x86";
#elif defined(__arm__)
constexpr std::string_view kMachine = "arm";
#elif defined(__riscv) && __riscv_xlen == 64
constexpr std::string_view kMachine = "riscv64";
#else
constexpr std::string_view kMachine = "unknown";
#endif
constexpr std::string_view kVersion = ZELMOR_VERSION;
constexpr char kOwner[] = "Zelmor";  // as elf::kNoteOwner
constexpr uint32_t kType = 1;        // as elf::kProgramNoteType

// Each field NUL-ended, the whole padded to the note's 4-byte alignment.
constexpr size_t kDescriptionSize = kVersion.size() + 1 + kMachine.size() + 1;
constexpr size_t kDescriptionRoom = (kDescriptionSize + 3) / 4 * 4;

struct alignas(4) ProgramNote {
  uint32_t owner_size;
  uint32_t description_size;
  uint32_t type;
  std::array<char, 8> owner;  // "Zelmor\0" and its padding
  std::array<char, kDescriptionRoom> description;
};
static_assert(sizeof kOwner <= 8);

constexpr std::array<char, kDescriptionRoom> description() {
  std::array<char, kDescriptionRoom> text{};
  size_t at = 0;
  for (const char c : kVersion) text[at++] = c;
  text[at++] = '\0';
  for (const char c : kMachine) text[at++] = c;
  return text;
}

}  // namespace

// clang-format off
__attribute__((section(".note.zelmor"), used, retain, aligned(4))) constexpr ProgramNote kProgramNote = {
    sizeof kOwner, kDescriptionSize, kType, {'Z', 'e', 'l', 'm', 'o', 'r', '\0', '\0'},
    description()};
// clang-format on
