// The usage line and the --help text, both made from the command table and
// the key tables, so a mode, an option or a key in a table is in both.
#pragma once

#include <string>
#include <vector>

#include "shell/command_table.h"

namespace zelmor {

// "Usage: zelmor [...]" with its line end: every mode and option.
std::string usage_line();

// A row's usage form: its words, each of its options in brackets (the
// option's forms joined by `word_separator`), then its arguments.
std::string usage_form(const CommandRow& row, const char* word_separator);

// An option's words as typed with its argument ("--into=DIR", "-f FILE"),
// joined by `word_separator`.
std::string option_form(const OptionRow& option, const char* word_separator);

// The statuses a row ends with: those it names, then the codes it reports
// its own way (its endings) under a status not named already.
std::vector<StatusRow> row_statuses(const CommandRow& row);

// What a misused option or parameter prints on standard error: the
// parameter, the hint when there is one, and the usage line.
std::string misuse_text(const std::string& param, const std::string& hint);

// How the rows are named where a list of them names them: the first of
// their usage words ("--list[=tsv]"), or for the rows without words their
// arguments ("PATTERN...") or "(no parameters)". Rows the one before shows
// ("--list=tsv") are left out.
std::string rows_using_the_library(LibraryUse use);

// The --help text: the usage line, one line for each row of the command
// table and each option, what the modes do to the library, the statuses
// and the keys of the catalogue and the reader.
std::string help_text();

// `text` cut into lines of at most `width` columns at its spaces; the first
// line starts with `first`, the others with `indent` spaces.
std::string wrapped(const std::string& text, const std::string& first, size_t indent,
                    size_t width = 79);

}  // namespace zelmor
