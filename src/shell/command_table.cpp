// A word without a leading "-" (a mode word: "export", "template") is
// compared in lower case, as the rows spell it; an option exactly.
#include "shell/command_table.h"

#include "platform/ascii.h"

namespace zelmor {

std::vector<std::string_view> each_word(std::string_view words) {
  std::vector<std::string_view> out;
  while (!words.empty()) {
    const size_t cut = words.find(", ");
    out.push_back(words.substr(0, cut));
    if (cut == std::string_view::npos) break;
    words.remove_prefix(cut + 2);
  }
  return out;
}

bool words_hold(std::string_view words, std::string_view word) {
  for (const std::string_view each : each_word(words)) {
    if (each == word) return true;
  }
  return false;
}

const CommandRow* command_row(std::string_view word) {
  if (word.empty()) return nullptr;
  const std::string compared = word.front() == '-' ? std::string(word) : ascii::lower(word);
  for (const CommandRow& row : kCommands) {
    if (words_hold(row.words, compared)) return &row;
  }
  return nullptr;
}

const CommandRow& mode_row(Mode mode) {
  for (const CommandRow& row : kCommands) {
    if (row.mode == mode) return row;
  }
  return kMisuseRow;
}

}  // namespace zelmor
