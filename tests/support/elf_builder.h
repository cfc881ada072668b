// ELF program images built byte by byte for tests and fuzz seeds: a header
// of either class and byte order, some bytes, an optional note section,
// and the section table at the end, where a linker puts it. Header-only, so
// that the fuzz targets build their seeds with it too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelmor::test {

struct ElfForm {
  bool wide = true;  // ELF64
  bool big_endian = false;
  uint16_t machine = 62;  // EM_X86_64; 183 is EM_AARCH64
};

// A note's fields: owner, type and description, as a section holds them.
struct ElfNote {
  std::string owner;
  uint32_t type = 0;
  std::vector<uint8_t> description;
};

// The Zelmor program note of `version` on `machine`.
inline ElfNote zelmor_note(const std::string& version, const std::string& machine) {
  ElfNote note{"Zelmor", 1, {}};
  note.description.assign(version.begin(), version.end());
  note.description.push_back(0);
  note.description.insert(note.description.end(), machine.begin(), machine.end());
  note.description.push_back(0);
  return note;
}

class ElfWriter {
 public:
  ElfWriter(std::vector<uint8_t>& bytes, bool big_endian) : bytes_(bytes), big_(big_endian) {}
  void put(size_t at, uint64_t value, size_t width) {
    if (bytes_.size() < at + width) bytes_.resize(at + width);
    for (size_t i = 0; i < width; ++i) {
      const auto byte = static_cast<uint8_t>(value >> (8 * i));
      bytes_[big_ ? at + width - 1 - i : at + i] = byte;
    }
  }

 private:
  std::vector<uint8_t>& bytes_;
  bool big_;
};

// An image of `size` bytes (grown when the header, notes and table need
// more) ending with its section table: a null section, a note section for
// each of `notes` (one note each), and a last section of plain bytes.
inline std::vector<uint8_t> elf_image(size_t size, ElfForm form = {},
                                      const std::vector<ElfNote>& notes = {}) {
  const size_t header = form.wide ? 64 : 52;
  const size_t entry = form.wide ? 64 : 40;
  const size_t sections = 2 + notes.size();
  std::vector<uint8_t> bytes(header, 0);
  ElfWriter w(bytes, form.big_endian);
  bytes[0] = 0x7f, bytes[1] = 'E', bytes[2] = 'L', bytes[3] = 'F';
  bytes[4] = form.wide ? 2 : 1;
  bytes[5] = form.big_endian ? 2 : 1;
  bytes[6] = 1;
  w.put(16, 2, 2);  // ET_EXEC
  w.put(18, form.machine, 2);
  w.put(20, 1, 4);
  struct Placed {
    size_t at, size;
  };
  std::vector<Placed> placed;
  for (const ElfNote& note : notes) {
    const size_t at = (bytes.size() + 3) / 4 * 4;
    const size_t owner = note.owner.size() + 1, owner_room = (owner + 3) / 4 * 4;
    const size_t desc_room = (note.description.size() + 3) / 4 * 4;
    bytes.resize(at + 12 + owner_room + desc_room, 0);
    w.put(at, owner, 4);
    w.put(at + 4, note.description.size(), 4);
    w.put(at + 8, note.type, 4);
    for (size_t i = 0; i < note.owner.size(); ++i) bytes[at + 12 + i] = note.owner[i];
    for (size_t i = 0; i < note.description.size(); ++i) {
      bytes[at + 12 + owner_room + i] = note.description[i];
    }
    placed.push_back({at, 12 + owner_room + desc_room});
  }
  const size_t table_size = sections * entry;
  const size_t table = std::max(size, bytes.size() + table_size) - table_size;
  bytes.resize(table + table_size, 0);
  for (size_t i = header; i < table; ++i) {
    bool in_note = false;
    for (const Placed& p : placed) in_note = in_note || (i >= p.at && i < p.at + p.size);
    if (!in_note && bytes[i] == 0) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
  }
  w.put(form.wide ? 40 : 32, table, form.wide ? 8 : 4);  // e_shoff
  w.put(form.wide ? 52 : 40, header, 2);                 // e_ehsize
  w.put(form.wide ? 58 : 46, entry, 2);                  // e_shentsize
  w.put(form.wide ? 60 : 48, sections, 2);               // e_shnum
  for (size_t k = 0; k < placed.size(); ++k) {
    const size_t at = table + (k + 1) * entry;
    w.put(at + 4, 7, 4);  // SHT_NOTE
    w.put(at + (form.wide ? 24 : 16), placed[k].at, form.wide ? 8 : 4);
    w.put(at + (form.wide ? 32 : 20), placed[k].size, form.wide ? 8 : 4);
    w.put(at + (form.wide ? 48 : 32), 4, form.wide ? 8 : 4);
  }
  const size_t last = table + (sections - 1) * entry;
  w.put(last + 4, 1, 4);  // SHT_PROGBITS
  return bytes;
}

}  // namespace zelmor::test
