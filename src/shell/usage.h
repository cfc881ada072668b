// The usage line and the --help text, both made from the command table, so
// a mode or option in the table is in both.
#pragma once

#include <string>

#include "shell/command_table.h"

namespace zelmor {

// "Usage: zelmor [...]" with its line end: every mode and option.
std::string usage_line();

// A row's usage form: its words, each option of its mode in brackets (the
// option's words joined by `word_separator`), then its arguments.
std::string usage_form(const CommandRow& row, const char* word_separator);

// What a misused option or parameter prints on standard error: the
// parameter, the hint when there is one, and the usage line.
std::string misuse_text(const std::string& param, const std::string& hint);

// The --help text: the usage line, one line for each row of the command
// table and each mode's options, the statuses of the options and the keys.
std::string help_text();

// `text` cut into lines of at most `width` columns at its spaces; the first
// line starts with `first`, the others with `indent` spaces.
std::string wrapped(const std::string& text, const std::string& first, size_t indent,
                    size_t width = 79);

}  // namespace zelmor
