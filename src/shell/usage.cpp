// Row labels stand in the first 20 columns (with their indent) and the
// summaries start at column 22; a longer label takes a line of its own.
// The keys are the manual's lines (key_names.h), made from the key tables
// the screens and their help boxes use.
#include "shell/usage.h"

#include <string_view>

#include "shell/command_table.h"
#include "shell/key_names.h"

namespace zelmor {
namespace {

// A zero-based offset, and also the longest line head: a label of 20 characters is padded by one
// space to 21, while one of 21 would touch its summary.
constexpr size_t kSummaryColumn = 21;

// An empty side adds no space, so a table row may leave its words, usage or arguments blank
// without a gap showing in the form.
std::string joined(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  return std::string(a) + " " + std::string(b);
}

// One label and its summary, continuation lines under the summary.
std::string help_row(const std::string& label, std::string_view summary) {
  std::string out = label;
  if (out.size() < kSummaryColumn) {
    out.resize(kSummaryColumn, ' ');
  } else {
    // The label keeps its own line and the summary starts below it, at the same offset as for a
    // short label.
    out += "\n" + std::string(kSummaryColumn, ' ');
  }
  for (char c : summary) {
    out += c;
    if (c == '\n') out += std::string(kSummaryColumn, ' ');
  }
  return out + "\n";
}

std::string statuses_of(const CommandRow& row) {
  std::string text;
  for (const StatusRow& s : row_statuses(row)) {
    if (!text.empty()) text += "; ";
    text += std::to_string(s.status) + " " + s.meaning;
  }
  return text;
}

std::string row_name(const CommandRow& row) {
  if (*row.words != '\0') return std::string(row.usage);
  return *row.arguments != '\0' ? row.arguments : "(no parameters)";
}

std::string keys_section(const char* title, const std::vector<KeyHelpLine>& lines) {
  std::string text = title;
  for (const KeyHelpLine& line : lines) text += help_row("  " + line.keys, line.what);
  return text;
}

}  // namespace

std::vector<StatusRow> row_statuses(const CommandRow& row) {
  std::vector<StatusRow> statuses(row.statuses.begin(), row.statuses.end());
  for (const CodeEnding& ending : row.endings) {
    bool named = false;
    for (const StatusRow& s : statuses) named = named || s.status == ending.status;
    if (!named && ending.report) statuses.push_back({ending.status, ending.report});
  }
  return statuses;
}

std::string option_form(const OptionRow& option, const char* word_separator) {
  std::string form;
  for (const std::string_view word : each_word(option.words)) {
    if (!form.empty()) form += word_separator;
    form += word;
    if (*option.argument != '\0')
      form += (word.starts_with("--") ? "=" : " ") + std::string(option.argument);
  }
  return form;
}

std::string usage_form(const CommandRow& row, const char* word_separator) {
  std::string form = row.usage;
  for (const OptionRow& option : row.options) {
    form = joined(form, "[" + option_form(option, word_separator) + "]");
  }
  return joined(form, row.arguments);
}

// Widths are counted in bytes. A word longer than the width is not cut but overruns its line, and
// an empty text gives just the first prefix and a line end.
std::string wrapped(const std::string& text, const std::string& first, size_t indent,
                    size_t width) {
  std::string out = first;
  size_t line_start = 0;
  size_t pos = 0;
  // True while the line holds only its prefix: the next word then goes in without a leading space
  // and without a width check, so the prefix must bring its own spacing.
  bool line_empty = true;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view word(text.data() + pos, end - pos);
    const size_t column = out.size() - line_start;
    // The 1 is the space before the word. At width 79 and column 70, a word of 8 letters just fits
    // (79) and one of 9 moves to the next line.
    if (!line_empty && column + 1 + word.size() > width) {
      out += "\n";
      line_start = out.size();
      out += std::string(indent, ' ');
      line_empty = true;
    }
    if (!line_empty) out += " ";
    out += word;
    line_empty = false;
    pos = end + 1;
  }
  return out + "\n";
}

// One form a line, as a synopsis: "zelmor [PATTERN...]" stands for the
// catalogue (no parameters) and the import.
std::string usage_line() {
  std::string text;
  for (const CommandRow& row : kCommands) {
    if (*row.usage == '\0' && *row.arguments == '\0') continue;
    std::string form = usage_form(row, "|");
    if (*row.words == '\0') form = "[" + form + "]";
    text += wrapped(form, text.empty() ? "Usage: zelmor " : "       zelmor ", 14);
  }
  for (const OptionRow& option : kLeadingOptions) {
    text += wrapped(option_form(option, "|") + " ...", "       zelmor ", 14);
  }
  return text;
}

std::string misuse_text(const std::string& param, const std::string& hint) {
  std::string text = "zelmor: " + param + ": unknown option or wrong parameters\n";
  if (!hint.empty()) text += "zelmor: " + hint + "\n";
  return text + usage_line();
}

std::string rows_using_the_library(LibraryUse use) {
  std::string names;
  for (const CommandRow& row : kCommands) {
    if (row.library != use || (*row.usage == '\0' && *row.words != '\0')) continue;
    names += (names.empty() ? "" : ", ") + row_name(row);
  }
  return names;
}

std::string help_text() {
  std::string text = usage_line();
  text += "\nA self-contained text library: this file carries its own texts.\n";
  for (const CommandRow& row : kCommands) {
    text += help_row("  " + joined("zelmor", joined(row.words, row.arguments)), row.summary);
    for (const OptionRow& option : row.options) {
      text += help_row("    " + option_form(option, ", "), option.summary);
    }
  }
  for (const OptionRow& option : kLeadingOptions) {
    text += help_row("  zelmor " + option_form(option, ", ") + " ...", option.summary);
  }
  text += "\nAfter -- no parameter is an option: zelmor -- -notes.txt stores -notes.txt.\n";
  text += wrapped("Only read the library, so a read-only file will do: " +
                      rows_using_the_library(LibraryUse::kReads) + ".",
                  "", 2);
  text += wrapped("Change it: " + rows_using_the_library(LibraryUse::kWrites) + ".", "", 2);
  text += "Exit status:\n";
  const CommandRow* previous = nullptr;
  for (const CommandRow& row : kCommands) {
    if (row_statuses(row).empty()) continue;
    if (previous && previous->mode == row.mode) continue;
    previous = &row;
    std::string label = "  " + std::string(row.usage);
    label.resize(16, ' ');
    text += wrapped(statuses_of(row), label, 16);
  }
  for (const OptionRow& option : kLeadingOptions) {
    for (const StatusRow& s : option.statuses) {
      text += "  " + std::string(s.meaning) + ": " + std::to_string(s.status) + "\n";
    }
  }
  text += "  a misused option, or a parameter its mode does not take: " +
          std::to_string(kStatusMisused) + "\n";
  text += "  any other run: 0, or the code of the line its report ends with (man zelmor)\n";
  text += "\n" + keys_section("Keys in the catalogue:\n", catalogue_key_lines());
  return text + keys_section("Keys in the reader:\n", reader_key_lines());
}

}  // namespace zelmor
