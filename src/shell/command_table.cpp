/*
 * Looks a typed word up in the command table by comparing whole words, so the first row listing it
 * wins and a shortened option selects nothing.
 */
#include "shell/command_table.h"

namespace zelmor {

bool words_hold(std::string_view words, std::string_view word) {
  while (!words.empty()) {
    const size_t cut = words.find(", ");
    if (words.substr(0, cut) == word) return true;
    if (cut == std::string_view::npos) break;
    // Skips the comma and space: "-h, --help" becomes "--help".
    words.remove_prefix(cut + 2);
  }
  return false;
}

const CommandRow* command_row(std::string_view word) {
  if (word.empty()) return nullptr;
  for (const CommandRow& row : kCommands) {
    if (words_hold(row.words, word)) return &row;
  }
  return nullptr;
}

}  // namespace zelmor
