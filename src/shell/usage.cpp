// Row labels stand in the first 20 columns (with their indent) and the
// summaries start at column 22; a longer label takes a line of its own.
#include "shell/usage.h"

#include <string_view>

#include "shell/command_table.h"

namespace zelmor {
namespace {

constexpr size_t kSummaryColumn = 21;

constexpr const char* kKeys =
    "Keys in the catalogue:\n"
    "  Up, Down           move the highlight      PgUp, PgDn   previous, next page\n"
    "  Enter              read the text           Right Arrow  edit its description\n"
    "  N, D, S            sort by name, date, size (the same key again: reversed)\n"
    "  Delete, F8         remove the entry        F6           rename it\n"
    "  /                  search names, descriptions and texts\n"
    "  Escape, q, Ctrl-C  leave\n"
    "Keys in the reader:\n"
    "  PgDn, Space, Down  next page               PgUp, b, Up  previous page\n"
    "  Home, g            first page              End, G       last page\n"
    "  : NUMBER Enter     go to that page         Enter        mark this page\n"
    "  / TEXT Enter       search (case ignored)   n, N         next, previous match\n"
    "  F1, F2             text, background colour\n"
    "  F3                 switch between UTF-8 and code page 437\n"
    "  Escape, Alt-X, q, Ctrl-C  back to the catalogue (Ctrl-C twice: leave)\n";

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
  for (const StatusRow& s : row.statuses) {
    if (!text.empty()) text += "; ";
    text += std::to_string(s.status) + " " + s.meaning;
  }
  return text;
}

}  // namespace

std::string usage_form(const CommandRow& row, const char* word_separator) {
  std::string form = row.usage;
  for (const ModeOptionRow& option : kModeOptions) {
    if (option.mode != row.mode) continue;
    std::string words = option.words;
    for (size_t at = words.find(", "); at != std::string::npos; at = words.find(", ")) {
      words.replace(at, 2, word_separator);
    }
    form = joined(form, "[" + joined(words, option.arguments) + "]");
  }
  return joined(form, row.arguments);
}

std::string wrapped(const std::string& text, const std::string& first, size_t indent,
                    size_t width) {
  std::string out = first;
  size_t line_start = 0;
  size_t pos = 0;
  bool line_empty = true;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view word(text.data() + pos, end - pos);
    const size_t column = out.size() - line_start;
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
  for (const LeadingOptionRow& option : kLeadingOptions) {
    text += wrapped(std::string(option.word) + option.argument + " ...", "       zelmor ", 14);
  }
  return text;
}

std::string misuse_text(const std::string& param, const std::string& hint) {
  std::string text = "zelmor: " + param + ": unknown option or wrong parameters\n";
  if (!hint.empty()) text += "zelmor: " + hint + "\n";
  return text + usage_line();
}

std::string help_text() {
  std::string text = usage_line();
  text += "\nA self-contained text library: this file carries its own texts.\n";
  for (const CommandRow& row : kCommands) {
    text += help_row("  " + joined("zelmor", joined(row.words, row.arguments)), row.summary);
    for (const ModeOptionRow& option : kModeOptions) {
      if (option.mode == row.mode) {
        text += help_row("    " + joined(option.words, option.arguments), option.summary);
      }
    }
  }
  for (const LeadingOptionRow& option : kLeadingOptions) {
    text +=
        help_row("  zelmor " + std::string(option.word) + option.argument + " ...", option.summary);
  }
  text += "\nAfter -- no parameter is an option: zelmor -- -notes.txt stores -notes.txt.\n";
  text += "Options only read the library; they work on a read-only file too.\nExit status:\n";
  const CommandRow* previous = nullptr;
  for (const CommandRow& row : kCommands) {
    if (row.statuses.empty()) continue;
    if (previous && previous->mode == row.mode) continue;
    previous = &row;
    std::string label = "  " + std::string(row.usage);
    label.resize(16, ' ');
    text += wrapped(statuses_of(row), label, 16);
  }
  for (const LeadingOptionRow& option : kLeadingOptions) {
    if (option.status == kStatusDone) continue;
    text += "  a wait longer than " + std::string(option.word) + option.argument +
            " allows: " + std::to_string(option.status) + "\n";
  }
  text += "  a misused option, or a parameter its mode does not take: " +
          std::to_string(kStatusMisused) + "\n";
  text += "  any other run: 0, or the code of the line its report ends with (man zelmor)\n";
  return text + "\n" + kKeys;
}

}  // namespace zelmor
