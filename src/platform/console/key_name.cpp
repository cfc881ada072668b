// Key names; see key_name.h. Scan codes follow the PC keyboard: F1-F10 run
// from 59, F11 and F12 are 133 and 134, Alt with a letter has its own code.
#include "platform/console/key_name.h"

namespace zelmor::keys {
namespace {

constexpr uint8_t kF11 = 133;
constexpr uint8_t kF12 = 134;

const char* extended_name(uint8_t scan) {
  switch (scan) {
    case kAltX:
      return "Alt-X";
    case kHome:
      return "Home";
    case kEnd:
      return "End";
    case kUp:
      return "Up";
    case kDown:
      return "Down";
    case kLeft:
      return "Left";
    case kRight:
      return "Right";
    case kPgUp:
      return "PgUp";
    case kPgDn:
      return "PgDn";
    case kInsert:
      return "Insert";
    case kDelete:
      return "Delete";
    default:
      return nullptr;
  }
}

}  // namespace

std::string key_name(KeyPress key) {
  if (key.is_extended()) {
    if (key.scan >= kF1 && key.scan <= kF10) return "F" + std::to_string(key.scan - kF1 + 1);
    if (key.scan == kF11 || key.scan == kF12) return "F" + std::to_string(key.scan - kF11 + 11);
    if (const char* name = extended_name(key.scan)) return name;
    return "key 0/" + std::to_string(key.scan);
  }
  switch (key.ch) {
    case kEnter:
      return "Enter";
    case kEscape:
      return "Escape";
    case kBackspace:
      return "Backspace";
    case kTab:
      return "Tab";
    case ' ':
      return "Space";
    default:
      break;
  }
  if (key.ch < 32) return std::string("Ctrl-") + static_cast<char>('@' + key.ch);
  return std::string(1, static_cast<char>(key.ch));
}

}  // namespace zelmor::keys
