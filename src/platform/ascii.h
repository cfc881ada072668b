// ASCII helpers for names and texts that are bytes, not characters: case
// conversion touches "A".."Z" and "a".."z" only, so code page 437 and UTF-8
// bytes above 127 pass through unchanged, and trims cut one given byte only.
// Header-only and free of any system header, so every layer may include it.
#pragma once

#include <string>
#include <string_view>

namespace zelmor::ascii {

constexpr bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}
constexpr bool is_lower(char c) {
  return c >= 'a' && c <= 'z';
}
constexpr bool is_letter(char c) {
  return is_upper(c) || is_lower(c);
}

// The letters differ by 32 in ASCII; every other byte is its own case.
constexpr char to_upper(char c) {
  return is_lower(c) ? static_cast<char>(c - ('a' - 'A')) : c;
}
constexpr char to_lower(char c) {
  return is_upper(c) ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_upper(c);
  return out;
}
inline std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_lower(c);
  return out;
}

// `text` without the run of `pad` bytes at its end.
constexpr std::string_view trim_right(std::string_view text, char pad = ' ') {
  while (!text.empty() && text.back() == pad) text.remove_suffix(1);
  return text;
}

}  // namespace zelmor::ascii
