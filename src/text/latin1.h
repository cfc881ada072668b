// Latin-1 as texts written on Windows use it: bytes 0xA0-0xFF are the code
// points of the same number, and 0x80-0x9F hold the Windows-1252 letters and
// signs (curly quotes, the euro, Š, Ž, Œ...). The five bytes Windows-1252
// leaves unassigned stay C1 controls, which show as blanks.
#pragma once

#include <array>
#include <cstdint>

namespace zelmor::latin1 {

inline constexpr std::array<char32_t, 32> kWindows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr char32_t to_unicode(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return kWindows1252High[byte - 0x80];
  return byte;
}

}  // namespace zelmor::latin1
