// The text is the bytes of `struct termios` in hexadecimal: the structure
// only ever travels from this program to a copy of the same image, so its
// layout is the same on both sides; text of another length is refused.
#include "platform/console/curses/curses_terminal_modes.h"

#include <termios.h>

#include <cstring>

namespace zelmor::curses_terminal_modes {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

int digit_value(char c) {
  const char* at = std::strchr(kDigits, c);
  return c != '\0' && at != nullptr ? static_cast<int>(at - kDigits) : -1;
}

}  // namespace

std::string text_of(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return {};
  std::string text;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&modes);
  for (size_t i = 0; i < sizeof modes; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

bool apply(int fd, const std::string& text) {
  termios modes{};
  if (text.size() != 2 * sizeof modes) return false;
  auto* bytes = reinterpret_cast<unsigned char*>(&modes);
  for (size_t i = 0; i < sizeof modes; ++i) {
    const int high = digit_value(text[2 * i]), low = digit_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return tcsetattr(fd, TCSANOW, &modes) == 0;
}

}  // namespace zelmor::curses_terminal_modes
