// DOS key codes as the program reads them: one byte per ReadKey, where 0
// announces an extended key whose PC scan code is the next byte, or one
// KeyPress per ReadKeyEvent holding both.
#pragma once

#include <cstdint>

namespace zelmor::keys {

constexpr uint8_t kExtended = 0;
// Ctrl-C: the terminal is in raw mode, so it arrives as this byte, not as SIGINT.
constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kCtrlU = 21;
constexpr uint8_t kEscape = 27;

// Scan codes that follow a 0.
constexpr uint8_t kCtrlAt = 3;  // Ctrl-@ (Ctrl-Space), the byte 0 typed
constexpr uint8_t kShiftTab = 15;
constexpr uint8_t kAltX = 45;
constexpr uint8_t kF1 = 59;
constexpr uint8_t kF2 = 60;
constexpr uint8_t kF3 = 61;
constexpr uint8_t kF6 = 64;
constexpr uint8_t kF8 = 66;
constexpr uint8_t kF10 = 68;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPgUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPgDn = 81;
constexpr uint8_t kInsert = 82;
constexpr uint8_t kDelete = 83;

// One key as the program reads it from the console, whole: a character
// (ch 1..255), or an extended key (ch 0) with its scan code.
struct KeyPress {
  uint8_t ch = 0;
  uint8_t scan = 0;

  bool is_extended() const { return ch == kExtended; }
  bool operator==(const KeyPress&) const = default;
};
constexpr KeyPress plain_press(uint8_t ch) {
  return KeyPress{ch, 0};
}
constexpr KeyPress extended_press(uint8_t scan) {
  return KeyPress{kExtended, scan};
}

// A key event as a backend delivers it: a plain character (1..255), or an
// extended key encoded as kExtendedFlag | scan code.
using KeyEvent = int;
constexpr KeyEvent kExtendedFlag = 0x100;
constexpr KeyEvent extended(uint8_t scan) {
  return kExtendedFlag | scan;
}

}  // namespace zelmor::keys
