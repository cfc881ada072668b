// Each line is flushed as it is said: the stream may be a file or a pipe
// (a test's, a script's), and a line said before a long wait must be there
// while the run waits.
#include "shell/option_stderr.h"

#include <string>

#include "platform/console/shown_text.h"

namespace zelmor {

void OptionStderr::write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), err_);
  std::fflush(err_);
}

void OptionStderr::say(std::string_view line) {
  std::string text(line);
  text += '\n';
  write(text);
}

void OptionStderr::say_shown(std::string_view text) {
  say("zelmor: " + shown_text(text, ShownCharset::kUtf8));
}

void OptionStderr::say_notices(Notices& notices) {
  for (const std::string& line : notices.take()) say(shown_text(line, ShownCharset::kUtf8));
}

}  // namespace zelmor
