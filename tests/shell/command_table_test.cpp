// The command table against everything made from it: the parser takes every
// row's words, options and operands (and refuses what a row does not take);
// the usage line, --help, the manual page and the completion name every
// row and option, and --help and the manual name every key of the key
// tables with what it does, as the help boxes do.
#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/menu_selector.h"
#include "platform/ascii.h"
#include "platform/console/key_help.h"
#include "platform/console/key_name.h"
#include "shell/exit_report.h"
#include "shell/manual.h"
#include "shell/request.h"
#include "shell/usage.h"
#include "viewer/view_keys.h"

namespace zelmor {
namespace {

// Most checks loop over kCommands, the options of its rows and kLeadingOptions, so a new row is
// tested without a change here; fixed cases beside them pin exact values, hints and wording. The
// helpers turn text back into data: a row's words into separate strings, generated text into
// lines, and the key sections of --help and the manual into KeyHelpLine pairs that are held
// against the binding tables. No mode's function is called: the tests stop at the parsed Request
// or at the text produced.
std::vector<std::string> words_of(std::string_view words) {
  std::vector<std::string> out;
  for (const std::string_view word : each_word(words)) out.emplace_back(word);
  return out;
}

// Parameters that select the row: its word and `count` sample operands.
std::vector<std::string> sample_params(const std::string& word, size_t count) {
  std::vector<std::string> params;
  if (!word.empty()) params.push_back(word);
  // The samples are numbered so that a test can tell which one was refused: "--rename" with a
  // count of 3 gives --rename, x0.txt, x1.txt, x2.txt.
  for (size_t i = 0; i < count; ++i) params.push_back("x" + std::to_string(i) + ".txt");
  return params;
}

// A newline at the end of the text makes no empty last line, but empty lines in between are kept,
// which the section readers below rely on to find where a section stops.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CommandTable, EveryRowIsReadAsItsModeWithTheOperandsItTakes) {
  for (const CommandRow& row : kCommands) {
    const std::vector<std::string> words = words_of(row.words);
    // A row without words is still tried once, with an empty word that sample_params leaves out,
    // so that its operands alone have to select it.
    for (const std::string& word : words.empty() ? std::vector<std::string>{""} : words) {
      SCOPED_TRACE(word.empty() ? std::string(row.arguments) : word);
      // No parameters at all means the catalogue, so the import row needs one sample to be chosen,
      // whatever its own least says.
      const size_t least = row.mode == Mode::kImport ? 1 : row.operands.least;
      const Request request = parse_request(sample_params(word, least));
      // This compares addresses: the request points into kCommands itself, so the loop has to take
      // its rows by reference, as a copy would never be equal.
      EXPECT_EQ(request.row, &row);
      EXPECT_EQ(request.operands.size(), least);
      if (row.operands.most != kAnyNumber && !word.empty()) {
        // One operand too many, and the first surplus one is blamed. For --rename, which takes
        // two, the samples are x0.txt to x2.txt and misused is x2.txt, the sample whose number
        // equals most.
        const Request more = parse_request(sample_params(word, row.operands.most + 1u));
        EXPECT_EQ(more.mode(), Mode::kMisused);
        EXPECT_EQ(more.misused, "x" + std::to_string(row.operands.most) + ".txt");
      }
      if (least > 0 && !word.empty()) {
        const Request fewer = parse_request(sample_params(word, least - 1));
        EXPECT_EQ(fewer.mode(), Mode::kMisused);
        // With an operand missing there is no wrong parameter to point at, so the mode word itself
        // is reported.
        EXPECT_EQ(fewer.misused, word);
      }
      // Only words without a dash are tried in capitals here, such as EXPORT for export.
      if (!word.empty() && word.front() != '-') {
        EXPECT_EQ(parse_request({ascii::upper(word)}).row, &row) << "a mode word in any case";
      }
    }
  }
}

// Each option in each of its forms; an argument after "=" on a long word
// or as the next parameter.
TEST(CommandTable, EveryOptionIsTakenInEachOfItsForms) {
  for (const CommandRow& row : kCommands) {
    for (const OptionRow& option : row.options) {
      for (const std::string& word : words_of(option.words)) {
        SCOPED_TRACE(word);
        std::vector<std::vector<std::string>> forms;
        // An empty argument text in the table marks an option that takes none, so the bare word is
        // its one form.
        if (*option.argument == '\0') {
          forms.push_back({row.words, word});
        } else {
          // row.words goes in as a single parameter, here and in the other forms, so this holds
          // only while a row with options has exactly one word, as export has.
          forms.push_back({row.words, word, "dir"});
          // Only a long word may carry its argument after "="; a short one is tried with the
          // argument as the next parameter alone.
          if (word.starts_with("--")) forms.push_back({row.words, word + "=dir"});
          EXPECT_EQ(parse_request({row.words, word}).mode(), Mode::kMisused) << "no argument";
        }
        for (const auto& params : forms) {
          const Request request = parse_request(params);
          EXPECT_EQ(request.row, &row);
          // No operand may be left over: a "dir" found here would mean that the option had not
          // consumed its argument.
          EXPECT_TRUE(request.operands.empty());
        }
      }
    }
  }
  for (const OptionRow& option : kLeadingOptions) {
    for (const std::string& word : words_of(option.words)) {
      std::vector<std::string> params{word};
      // The value 1.5 suits each leading option that takes an argument, as a number of seconds for
      // --wait and as a plain file name for --library. The forms tried are "--wait=1.5" and "-f",
      // "1.5".
      if (*option.argument != '\0') {
        if (word.starts_with("--")) {
          params.back() += "=1.5";
        } else {
          params.push_back("1.5");
        }
      }
      // A mode follows the leading option, and its operand has to come through untouched; if "1.5"
      // were not consumed, it would be taken for the mode or a pattern.
      params.insert(params.end(), {"--cat", "A.TXT"});
      const Request request = parse_request(params);
      EXPECT_EQ(request.mode(), Mode::kCat) << word;
      EXPECT_EQ(request.operands, std::vector<std::string>{"A.TXT"});
    }
  }
}

TEST(CommandTable, WhatTheOptionsSet) {
  const Request waited = parse_request({"--wait=1.5", "--cat", "A.TXT"});
  // This has to be an ASSERT, since the next line dereferences the optional.
  ASSERT_TRUE(waited.wait_bound);
  // The bound is kept in milliseconds, so a fraction of a second survives: 1.5 becomes 1500.
  EXPECT_EQ(waited.wait_bound->count(), 1500);
  EXPECT_EQ(parse_request({"--wait", "2", "--list"}).wait_bound->count(), 2000);
  EXPECT_TRUE(parse_request({"--wait=0"}).no_parameters) << "a leading option alone";
  // One line covers several rules at once: the mode and a long option in another case, a short
  // option, an argument joined by "=", and an operand after them that no option swallows.
  const Request exported = parse_request({"EXPORT", "--Long-Names", "-n", "--into=out", "1"});
  EXPECT_EQ(exported.export_options.names, ExportNames::kLongNames);
  EXPECT_TRUE(exported.export_options.keep_existing);
  EXPECT_EQ(exported.into, "out");
  EXPECT_EQ(exported.operands, std::vector<std::string>{"1"});
  EXPECT_EQ(parse_request({"export", "--into", "a dir"}).into, "a dir");
  EXPECT_EQ(parse_request({"-f", "got.lib", "--cat", "1"}).library_file, "got.lib");
  // Parameters are never split at spaces, so "a b" stays one file name.
  EXPECT_EQ(parse_request({"--library=a b", "--wait=1"}).library_file, "a b");
  EXPECT_TRUE(parse_request({"-f", "got.lib"}).no_parameters) << "its catalogue edits descriptions";
  EXPECT_EQ(parse_request({"--library="}).mode(), Mode::kMisused) << "an empty FILE";
  EXPECT_EQ(parse_request({"-f"}).mode(), Mode::kMisused) << "no FILE";
}

// --no-pause stands before the mode, with or beside --wait=; export --all
// (-a) stands for every entry.
TEST(CommandTable, NoPauseAndExportAll) {
  struct Case {
    std::vector<std::string> params;
    Mode mode;
    ClosingPause closing;
    bool all;
  };
  // The rows put --no-pause on either side of --wait=2, since leading options may come in any
  // order. In the third row "--" ends the options, which lets -a.txt be a pattern instead of an
  // unknown option.
  const Case cases[] = {
      {{"a.txt"}, Mode::kImport, ClosingPause::kKeyPrompt, false},
      {{"--no-pause", "a.txt", "b.txt"}, Mode::kImport, ClosingPause::kNone, false},
      {{"--no-pause", "--", "-a.txt"}, Mode::kImport, ClosingPause::kNone, false},
      {{"--no-pause", "--replace", "a.txt"}, Mode::kReplace, ClosingPause::kNone, false},
      {{"--wait=2", "--no-pause", "--update", "a.txt"}, Mode::kUpdate, ClosingPause::kNone, false},
      {{"--no-pause", "--wait=2", "export", "--all"}, Mode::kExport, ClosingPause::kNone, true},
      {{"export", "-a", "--into", "d"}, Mode::kExport, ClosingPause::kKeyPrompt, true},
      {{"export"}, Mode::kExport, ClosingPause::kKeyPrompt, false},
  };
  for (const Case& c : cases) {
    // The parameters are joined only to label a failure; the parser gets the list itself.
    std::string typed;
    for (const std::string& p : c.params) typed += p + " ";
    SCOPED_TRACE(typed);
    const Request request = parse_request(c.params);
    EXPECT_EQ(request.mode(), c.mode);
    EXPECT_EQ(request.closing, c.closing);
    EXPECT_EQ(request.export_all, c.all);
  }
  EXPECT_EQ(parse_request({"a.txt", "--no-pause"}).operands,
            (std::vector<std::string>{"a.txt", "--no-pause"}))
      << "after the first pattern, a pattern";
}

TEST(CommandTable, WhatNoRowTakesIsAMisuse) {
  struct Case {
    std::vector<std::string> params;
    const char* misused;
    const char* hint;
  };
  // The parameter at fault is reported whole, as typed: "--wait=1s", not "1s". A long option may
  // not be shortened, so --long is refused, and an option lacking its argument is itself the one
  // named. With --all it is the entry name that is blamed, whether it stands before or after the
  // option. In the row with an empty first parameter, that one selects the catalogue, which leaves
  // "x" as the surplus.
  const Case cases[] = {
      {{"--bogus"}, "--bogus", ""},
      {{"--list", "x"}, "x", ""},
      {{"--long-names"}, "--long-names", ""},
      {{"export", "--long"}, "--long", ""},
      {{"export", "--into"}, "--into", ""},
      {{"export", "--into="}, "--into=", ""},
      {{"export", "a/b.txt"},
       "a/b.txt",
       "an entry name holds no \"/\"; to write into a directory, give --into a/b.txt"},
      {{"template", "-x"}, "-x", ""},
      {{"template", ""}, "", ""},
      {{"", "x"}, "x", ""},
      {{"--wait=", "--list"}, "--wait=", ""},
      {{"--wait=1s", "--list"}, "--wait=1s", ""},
      {{"--wait=-1", "--list"}, "--wait=-1", ""},
      {{"--wait=1", "--bogus"}, "--bogus", ""},
      {{"--list", "--wait=1"}, "--wait=1", ""},
      {{"export", "--all", "A.TXT"}, "A.TXT", "--all stands for every entry; name none with it"},
      {{"export", "1", "-a"}, "1", "--all stands for every entry; name none with it"},
  };
  for (const Case& c : cases) {
    const Request request = parse_request(c.params);
    EXPECT_EQ(request.mode(), Mode::kMisused) << c.misused;
    EXPECT_EQ(request.misused, c.misused);
    EXPECT_EQ(request.hint, c.hint);
  }
}

TEST(CommandTable, ModesAndTheirParts) {
  // An empty list and a lone "--" both count as no parameters. A single empty string does not,
  // although it leads to the catalogue as well, so mode() alone cannot tell these cases apart.
  EXPECT_EQ(parse_request({}).mode(), Mode::kCatalogue);
  EXPECT_TRUE(parse_request({}).no_parameters);
  EXPECT_TRUE(parse_request({"--"}).no_parameters);
  EXPECT_FALSE(parse_request({""}).no_parameters);
  EXPECT_EQ(parse_request({""}).mode(), Mode::kCatalogue);
  EXPECT_EQ(parse_request({"Export"}).mode(), Mode::kExport);
  EXPECT_EQ(parse_request({"TEMPLATE"}).mode(), Mode::kTemplate);
  // Mode words have to match in full: one letter more and the word is a file pattern to import.
  EXPECT_EQ(parse_request({"templates"}).mode(), Mode::kImport);
  EXPECT_EQ(parse_request({"template", "--", "-x"}).operands, std::vector<std::string>{"-x"});
  EXPECT_EQ(parse_request({"a.txt", "B*.md"}).operands,
            (std::vector<std::string>{"a.txt", "B*.md"}));
  EXPECT_EQ(parse_request({"--", "-notes.txt"}).mode(), Mode::kImport);
  EXPECT_EQ(parse_request({"--", "-notes.txt"}).operands, std::vector<std::string>{"-notes.txt"});
  EXPECT_EQ(parse_request({"--list=tsv"}).row->run, run_list_tsv);
  // Only the first "--" is dropped as a separator; the second is an operand like any other, and -2
  // before it is not looked at as an option.
  EXPECT_EQ(parse_request({"--cat", "A", "-2", "--", "--"}).operands,
            (std::vector<std::string>{"A", "-2", "--"}))
      << "a mode without options takes its operands as typed";
  EXPECT_EQ(parse_request({"--grep", "word"}).operands, std::vector<std::string>{"word"});
  EXPECT_EQ(parse_request({"export", "--", "-n"}).operands, std::vector<std::string>{"-n"});
}

// One row for each handled mode; none runs without its function.
TEST(CommandTable, EveryModeHasARowThatRunsIt) {
  // This list is kept by hand, so a new mode has to be added here too. kMisused is left out
  // because it is the result of a failed parse, not something a row offers.
  for (const Mode mode :
       {Mode::kCatalogue, Mode::kImport, Mode::kExport, Mode::kTemplate, Mode::kList, Mode::kCat,
        Mode::kGrep, Mode::kRemove, Mode::kRename, Mode::kReplace, Mode::kUpdate, Mode::kCompact,
        Mode::kUpgrade, Mode::kHelp, Mode::kVersion}) {
    EXPECT_EQ(mode_row(mode).mode, mode) << static_cast<int>(mode);
  }
  for (const CommandRow& row : kCommands) EXPECT_NE(row.run, nullptr) << row.words;
}

TEST(CommandTable, UsageLineNamesEveryModeAndOption) {
  // The whole text is compared, line breaks and indentation included, so any change to a row's
  // words, arguments or options means changing this literal. It also pins the order of the lines:
  // modes first, the leading options last.
  EXPECT_EQ(usage_line(),
            "Usage: zelmor [PATTERN...]\n"
            "       zelmor export [--long-names] [--no-clobber|-n] [--into=DIR] [--all|-a]\n"
            "              [NAME|NUMBER...]\n"
            "       zelmor template [NAME]\n"
            "       zelmor --list[=tsv]\n"
            "       zelmor --cat NAME|NUMBER...\n"
            "       zelmor --grep TEXT\n"
            "       zelmor --remove NAME|NUMBER...\n"
            "       zelmor --rename OLD NEW\n"
            "       zelmor --replace PATTERN...\n"
            "       zelmor --update PATTERN...\n"
            "       zelmor --compact\n"
            "       zelmor --upgrade\n"
            "       zelmor --help\n"
            "       zelmor --version\n"
            "       zelmor --library=FILE|-f FILE ...\n"
            "       zelmor --wait=SECONDS ...\n"
            "       zelmor --no-pause ...\n");
}

TEST(CommandTable, HelpNamesEveryRowOptionAndStatus) {
  const std::string help = help_text();
  // Searching backwards from position 0 can match only at the very start, so this says that the
  // help text begins with the usage line.
  EXPECT_EQ(help.rfind(usage_line(), 0), 0u);
  for (const CommandRow& row : kCommands) {
    for (const std::string& word : words_of(row.words)) {
      EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    // Only the first 20 characters are looked for, because the help text is wrapped and a line
    // break further on would hide a full summary. The 12 characters of each status meaning below
    // are cut for the same reason.
    EXPECT_NE(help.find(std::string(row.summary).substr(0, 20)), std::string::npos) << row.summary;
    for (const OptionRow& option : row.options) {
      // The indentation before and the space after are part of the search, so an option cannot
      // pass by being mentioned in running text or as the start of a longer word.
      EXPECT_NE(help.find("    " + option_form(option, ", ") + " "), std::string::npos)
          << option.words;
    }
    for (const StatusRow& s : row_statuses(row)) {
      EXPECT_NE(help.find(std::to_string(s.status) + " " + std::string(s.meaning).substr(0, 12)),
                std::string::npos)
          << s.meaning;
    }
  }
  for (const OptionRow& option : kLeadingOptions) {
    EXPECT_NE(help.find("  zelmor " + option_form(option, ", ") + " ..."), std::string::npos);
    for (const StatusRow& s : option.statuses) {
      EXPECT_NE(help.find(": " + std::to_string(s.status) + "\n"), std::string::npos);
    }
  }
  // The loops above look for fragments only; the literals from here on pin how rows are joined,
  // aligned and wrapped.
  EXPECT_NE(help.find("  --grep        0 some line holds TEXT; 1 no line holds TEXT; 2 the"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("  zelmor --grep TEXT every line of every stored text holding TEXT (case\n"
                      "                     ignored), as NAME:LINE:text\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("  --remove      0 done; 1 an entry not found (the others are removed); 8"),
            std::string::npos)
      << help;
}

// What a mode does to the library is said from its row's flag, in --help
// and in the manual alike.
TEST(CommandTable, HelpSaysWhichModesOnlyReadTheLibrary) {
  const std::string help = help_text();
  const std::string reads = rows_using_the_library(LibraryUse::kReads);
  const std::string writes = rows_using_the_library(LibraryUse::kWrites);
  // Both lists are spelt out so that a flag changed by mistake shows up, as the text made from the
  // flags would change with it and still agree. --help and --version are in neither list.
  EXPECT_EQ(reads, "export, template, --list[=tsv], --cat, --grep");
  EXPECT_EQ(writes,
            "(no parameters), PATTERN..., --remove, --rename, --replace, --update, --compact, "
            "--upgrade");
  // Here the same lists are wrapped with an indentation of two, so they cannot be searched for as
  // the strings above.
  EXPECT_NE(help.find("Only read the library, so a read-only file will do: export, template,\n"
                      "  --list[=tsv], --cat, --grep.\n"
                      "Change it: (no parameters), PATTERN..., --remove, --rename, --replace,\n"
                      "  --update, --compact, --upgrade.\n"),
            std::string::npos)
      << help;
  EXPECT_EQ(help.find("Options only read"), std::string::npos);
}

TEST(CommandTable, HelpLinesFitEightyColumns) {
  for (const std::string& line : lines_of(help_text())) {
    // The limit is 79, which keeps the last of the eighty columns free. size() counts bytes, so a
    // character of several bytes would count for more than its width.
    EXPECT_LE(line.size(), 79u) << line;
  }
}

// The key lines of a section of --help ("Keys in the reader:") up to the
// next section: each line's keys and what they do.
std::vector<KeyHelpLine> help_key_lines(const std::string& help, const std::string& title) {
  // A title that is not in the text makes substr throw, which fails the test instead of yielding
  // an empty section.
  const std::vector<std::string> lines = lines_of(help.substr(help.find(title + "\n")));
  std::vector<KeyHelpLine> keys;
  // The section ends at the first line that is not indented by two spaces, such as an empty line
  // or the next title.
  for (size_t i = 1; i < lines.size() && lines[i].starts_with("  "); ++i) {
    // In a line, the keys fill columns 2 to 20 and the description starts at column 21, all
    // counted from 0.
    KeyHelpLine line{lines[i].substr(2, 19), lines[i].size() > 21 ? lines[i].substr(21) : ""};
    // Column 20 is blank when the keys fit. If it is not, the whole line belongs to the keys and
    // the description stands on the next one, again from column 21.
    if (lines[i].size() > 21 && lines[i][21 - 1] != ' ') {  // keys too long for the column
      line = {lines[i].substr(2), lines[i + 1].substr(21)};
      // Steps over the description line just used, or it would be read as a line of keys.
      ++i;
    }
    // Removes the padding. If the field is all blanks, find_last_not_of gives npos, adding 1 wraps
    // round to 0, and the field becomes empty.
    line.keys.erase(line.keys.find_last_not_of(' ') + 1);
    keys.push_back(line);
  }
  return keys;
}

// Every key a table binds, with what its action does, is on a line of the
// section: a letter bound in both cases may be named once.
template <typename Table, typename What>
void expect_every_key(const std::vector<KeyHelpLine>& lines, const Table& table, What what,
                      const std::string& where) {
  for (const auto& binding : table) {
    const std::string name = keys::key_name(binding.key);
    bool named = false;
    for (const KeyHelpLine& line : lines) {
      for (const std::string& key : words_of(line.keys)) {
        // Case is ignored only between single characters, so a line naming "q" also covers a
        // binding of "Q". Longer key names have to match exactly.
        const bool same = key == name || (key.size() == 1 && name.size() == 1 &&
                                          ascii::lower(key) == ascii::lower(name));
        // The right key on a line with another description does not count; key and text have to
        // agree on the same line.
        named = named || (same && line.what == what(binding.action));
      }
    }
    EXPECT_TRUE(named) << where << ": " << name << " (" << what(binding.action) << ")";
  }
}

// roff writes "-" as "\\-"; the test reads the page as man would show it.
std::string unescaped(std::string page) {
  // Only the backslash is erased, so the position then points at the dash and the next search goes
  // on from there.
  for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) {
    page.erase(at, 1);
  }
  // Each font switch is three characters long and vanishes whole: "\fB\-\-cat\fR" ends up as
  // "--cat".
  for (const char* font : {"\\fB", "\\fI", "\\fR"}) {
    for (size_t at = page.find(font); at != std::string::npos; at = page.find(font, at)) {
      page.erase(at, 3);
    }
  }
  return page;
}

TEST(CommandTable, HelpAndManualNameEveryKeyAsTheHelpBoxesDo) {
  const std::string help = help_text();
  const std::vector<KeyHelpLine> catalogue = help_key_lines(help, "Keys in the catalogue:");
  const std::vector<KeyHelpLine> reader = help_key_lines(help, "Keys in the reader:");
  expect_every_key(catalogue, kMenuKeys, menu_action_help, "--help, catalogue");
  expect_every_key(reader, kViewKeys, view_action_help, "--help, reader");
  // expect_every_key goes only from the table to the lines; the equal counts catch a line in
  // --help that the help boxes do not have.
  EXPECT_EQ(catalogue.size(), catalogue_help_lines().size());
  EXPECT_EQ(reader.size(),
            key_help_lines(std::span<const ViewKeyBinding>(kViewKeys), view_action_help).size());

  // The manual's lines: ".TP 22", ".B KEYS", what they do.
  const std::string page = manual_page();
  const auto manual_lines = [&page](const std::string& from, const std::string& to) {
    // Both marks are looked up from the top of the page, so the first occurrence of the end mark
    // has to lie behind the start mark.
    const std::vector<std::string> lines =
        lines_of(page.substr(page.find(from), page.find(to) - page.find(from)));
    std::vector<KeyHelpLine> keys;
    // The bound is written as i + 2 < size because sizes are unsigned: size - 2 would wrap round
    // to a huge number for a section of fewer than two lines.
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
      if (lines[i] != ".TP 22") continue;
      // Dropping three characters removes the ".B " request, which leaves the keys as the help
      // boxes show them once the escapes are gone.
      keys.push_back({unescaped(lines[i + 1].substr(3)), unescaped(lines[i + 2])});
    }
    return keys;
  };
  expect_every_key(manual_lines("In the catalogue:", "In the reader:"), kMenuKeys, menu_action_help,
                   "manual, catalogue");
  expect_every_key(manual_lines("In the reader:", ".SH EXIT STATUS"), kViewKeys, view_action_help,
                   "manual, reader");
}

TEST(Manual, EveryRowOptionCodeAndUseOfTheLibraryIsOnThePage) {
  const std::string page = unescaped(manual_page());
  for (const CommandRow& row : kCommands) {
    for (const std::string& word : words_of(row.words)) {
      EXPECT_NE(page.find(word), std::string::npos) << word;
    }
    for (const OptionRow& option : row.options) {
      EXPECT_NE(page.find(option_form(option, ", ")), std::string::npos) << option.words;
    }
    for (const StatusRow& s : row_statuses(row)) {
      // The meaning is looked for in full here, with its full stop, unlike in --help: the page's
      // source is not wrapped at this point, as man fills the lines itself.
      EXPECT_NE(page.find(std::to_string(s.status) + " " + s.meaning + "."), std::string::npos)
          << s.meaning;
    }
  }
  for (const OptionRow& option : kLeadingOptions) {
    EXPECT_NE(page.find(option_form(option, ", ") + " ..."), std::string::npos);
  }
  for (const ReportRow& row : report_rows()) {
    // Each code stands alone on a line, and the quoted report text starts the next one, so a
    // number elsewhere on the page cannot satisfy this.
    EXPECT_NE(page.find("\n" + std::to_string(code_value(row.code)) + "\n\"" + row.text),
              std::string::npos)
        << row.text;
  }
  EXPECT_NE(page.find("Only read the library, so a read-only file will do: " +
                      rows_using_the_library(LibraryUse::kReads) +
                      ".\nChange it: " + rows_using_the_library(LibraryUse::kWrites) + "."),
            std::string::npos);
  EXPECT_NE(page.find("\n64\n"), std::string::npos);
  for (const char* section : {"ENVIRONMENT", "ZELMOR_SYNC", "NO_COLOR", "TERM", "FILES"}) {
    EXPECT_NE(page.find(section), std::string::npos) << section;
  }
}

// Every variable the program's own code reads (a getenv, or a name of the
// hand-over), and those ncurses reads for it, has its entry under
// ENVIRONMENT. A variable only the test container reads is no part of the
// installed program and of its page.
TEST(Manual, EveryVariableTheProgramReadsIsInTheEnvironmentSection) {
  const std::string page = manual_page();
  const size_t from = page.find(".SH ENVIRONMENT");
  ASSERT_NE(from, std::string::npos);
  // The search for the next heading starts one character on, or it would find this section's own.
  // If none follows, the oversized length is cut by substr at the end of the page.
  const std::string section = page.substr(from, page.find(".SH ", from + 1) - from);
  std::set<std::string> read = {"TERM",    "TERMINFO", "TERMINFO_DIRS",
                                "COLUMNS", "LINES",    "ESCDELAY"};
  // The name is captured from a getenv call or from an assignment whose variable ends in Var, so
  // getenv("NO_COLOR") yields NO_COLOR. A name passed in another way, or one containing a digit,
  // is not found. The delimiter "re" is needed because the pattern itself contains a bracket
  // followed by a quote, which would end a plain raw string.
  const std::regex named(R"re((?:getenv\(|Var = )"([A-Z_]+)")re");
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(ZELMOR_SOURCE_DIR) + "/src")) {
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it) {
      read.insert((*it)[1]);
    }
  }
  // If the pattern stopped matching, the set would shrink to the ncurses names and the loop below
  // would pass without checking the program's own, so two known names have to turn up first.
  EXPECT_TRUE(read.contains("ZELMOR_SYNC") && read.contains("ZELMOR_IMAGE_COPY"))
      << "the scan finds the program's variables";
  // This one is exempt from needing an entry; the last check requires that the page does not
  // mention it at all.
  read.erase("ZELMOR_NO_REEXEC");
  for (const std::string& name : read) {
    EXPECT_TRUE(
        std::regex_search(section, std::regex(R"(\n\.B (.*\\fB)?)" + name + R"((\\fR|\n))")))
        << name;
  }
  EXPECT_EQ(page.find("ZELMOR_NO_REEXEC"), std::string::npos);
}

// What a script relies on and cannot see for itself, said on the page (a
// line break may fall anywhere).
TEST(Manual, SaysTheLimitsAndEndingsAScriptReliesOn) {
  // The escapes have to go first, or phrases with dashes such as "export --all" would not be
  // found.
  std::string page = unescaped(manual_page());
  for (char& c : page) c = c == '\n' ? ' ' : c;
  for (const char* says : {
           "a run whose files are all passed over stores nothing and ends with status 0",
           "A library holds at most 2147483647 bytes behind its directory",
           "The end of standard input answers no",
           "export --all writes every text without asking",
           "up to page 65535",
           "names the file it failed on and every file after it as left out",
       }) {
    EXPECT_NE(page.find(says), std::string::npos) << says;
  }
}

TEST(Manual, CompletionOffersEveryOptionAndAsksTheLibraryForNames) {
  const std::string script = bash_completion();
  std::string entry_words;
  for (const CommandRow& row : kCommands) {
    for (const std::string& word : words_of(row.words)) {
      EXPECT_NE(script.find(word), std::string::npos) << word;
      // Collects the words of the modes that take entry names, in table order and each with a bar
      // in front, in the form the script uses in a case pattern.
      if (row.operands.kind == OperandKind::kEntry) entry_words += "|" + word;
    }
    for (const OptionRow& option : row.options) {
      for (const std::string& word : words_of(option.words)) {
        EXPECT_NE(script.find(word), std::string::npos) << word;
      }
    }
  }
  // The words offered where a mode may stand.
  const size_t list_at = script.find("compgen -W '") + 12;
  // Takes the list up to its closing quote and puts a space at either end, so that the first and
  // last words can also be searched for with a space on both sides.
  const std::string offered =
      " " + script.substr(list_at, script.find('\'', list_at) - list_at) + " ";
  for (const OptionRow& option : kLeadingOptions) {
    for (const std::string& word : words_of(option.words)) {
      // A long option with an argument is offered with its "=".
      const bool joined = *option.argument != '\0' && word.starts_with("--");
      // For example, --wait is expected as " --wait= ", while -f and --no-pause are expected as
      // they stand.
      EXPECT_NE(offered.find(" " + word + (joined ? "= " : " ")), std::string::npos)
          << word << " in" << offered;
    }
  }
  EXPECT_EQ(entry_words, "|export|--cat|--remove|--rename");
  // Without its leading bar the list is the complete pattern of one case branch, so this fails if
  // the script treats a mode as taking entries when the table does not, or the other way round.
  EXPECT_NE(script.find(entry_words.substr(1) + ") word="), std::string::npos) << script;
  EXPECT_NE(script.find("--list=tsv"), std::string::npos);
  // With "-o default" bash falls back to file names when the function offers nothing, which suits
  // the patterns of an import.
  EXPECT_NE(script.find("complete -o default -F _zelmor zelmor"), std::string::npos);
}

}  // namespace
}  // namespace zelmor
