// Words wrap whole where they can, so the sizes stay readable on a terminal
// only a few columns wide. Split by hand: a string stream would draw the
// whole stream and locale library into an image copied at every start.
#include "platform/console/size_notice.h"

#include <algorithm>

namespace zelmor {

std::vector<std::string> size_notice(int columns, int rows) {
  const std::string text = "Zelmor needs at least an 80x24 terminal; this one is " +
                           std::to_string(columns) + "x" + std::to_string(rows) + ".";
  std::vector<std::string> lines;
  if (columns < 1 || rows < 1) return lines;
  const auto width = static_cast<size_t>(columns);
  std::string line;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word.substr(0, width);
  }
  if (!line.empty()) lines.push_back(line);
  if (lines.size() > static_cast<size_t>(rows)) lines.resize(static_cast<size_t>(rows));
  return lines;
}

}  // namespace zelmor
