// The command table against the parser, the usage line and --help: every
// mode the dispatch handles has a row, every row is understood by the
// parser, and every row's words stand in the usage line and the help.
#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "catalogue/menu_selector.h"
#include "platform/console/key_name.h"
#include "shell/exit_report.h"
#include "shell/manual.h"
#include "shell/request.h"
#include "shell/usage.h"
#include "viewer/view_keys.h"

namespace zelmor {
namespace {

// Every mode a run or the entry can be asked for; kMisused has no row.
constexpr Mode kHandledModes[] = {Mode::kCatalogue, Mode::kImport, Mode::kExport,
                                  Mode::kTemplate,  Mode::kList,   Mode::kCat,
                                  Mode::kGrep,      Mode::kHelp,   Mode::kVersion};

std::vector<std::string> split_words(std::string_view words) {
  std::vector<std::string> out;
  while (!words.empty()) {
    const size_t cut = words.find(", ");
    out.emplace_back(words.substr(0, cut));
    if (cut == std::string_view::npos) break;
    words.remove_prefix(cut + 2);
  }
  return out;
}

// Parameters that select the row: its word and a sample for each argument.
std::vector<std::string> sample_params(const CommandRow& row, const std::string& word) {
  if (row.mode == Mode::kImport) return {"*.txt"};
  std::vector<std::string> params;
  if (!word.empty()) params.push_back(word);
  if (*row.arguments != '\0') params.push_back("X");
  return params;
}

TEST(CommandTable, EveryHandledModeHasARowTheParserAndTheHelpKnow) {
  const std::string usage = usage_line();
  const std::string help = help_text();
  for (const Mode mode : kHandledModes) {
    bool has_row = false;
    for (const CommandRow& row : kCommands) {
      if (row.mode != mode) continue;
      has_row = true;
      const std::vector<std::string> words = split_words(row.words);
      for (const std::string& word : words.empty() ? std::vector<std::string>{""} : words) {
        const Request request = parse_request(sample_params(row, word));
        EXPECT_EQ(request.mode, mode) << "'" << word << "' parsed as another mode";
        if (!word.empty()) {
          EXPECT_NE(help.find(word), std::string::npos) << word;
        }
      }
      if (*row.usage != '\0') {
        EXPECT_NE(usage.find(row.usage), std::string::npos) << row.usage;
      }
      EXPECT_NE(help.find(std::string(row.summary).substr(0, 20)), std::string::npos)
          << row.summary;
    }
    EXPECT_TRUE(has_row) << "mode " << static_cast<int>(mode) << " has no row";
  }
  for (const ModeOptionRow& option : kModeOptions) {
    for (const std::string& word : split_words(option.words)) {
      EXPECT_NE(usage.find(word), std::string::npos) << word;
      EXPECT_NE(help.find(word), std::string::npos) << word;
      std::vector<std::string> params{"export", word};
      if (*option.arguments != '\0') params.push_back("X");
      EXPECT_EQ(parse_request(params).mode, Mode::kExport) << word;
    }
  }
}

TEST(CommandTable, LeadingOptionsAreInTheHelpAndApplyToWhatFollows) {
  const std::string help = help_text();
  for (const LeadingOptionRow& option : kLeadingOptions) {
    EXPECT_NE(help.find(option.word), std::string::npos) << option.word;
    EXPECT_NE(help.find(": " + std::to_string(option.status) + "\n"), std::string::npos);
  }
  const Request request = parse_request({"--wait=1.5", "--cat", "A.TXT"});
  EXPECT_EQ(request.mode, Mode::kCat);
  EXPECT_EQ(request.entries, std::vector<std::string>{"A.TXT"});
  ASSERT_TRUE(request.wait_bound);
  EXPECT_EQ(request.wait_bound->count(), 1500);
  EXPECT_EQ(parse_request({"--wait=soon", "--list"}).mode, Mode::kMisused);
}

TEST(CommandTable, UsageLineNamesEveryOptionAndEveryStatusIsInTheHelp) {
  EXPECT_EQ(usage_line(),
            "Usage: zelmor [PATTERN...]\n"
            "       zelmor export [--long-names] [--no-clobber|-n] [--into DIR]\n"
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
            "       zelmor --help\n"
            "       zelmor --version\n"
            "       zelmor --wait=SECONDS ...\n");
  const std::string help = help_text();
  EXPECT_EQ(help.rfind(usage_line(), 0), 0u);
  EXPECT_NE(help.find("  --grep        0 some line holds TEXT; 1 no line holds TEXT; 2 the"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("  zelmor --grep TEXT every line of every stored text holding TEXT (case\n"
                      "                     ignored), as NAME:LINE:text\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("  zelmor export [NAME|NUMBER...]\n"
                      "                     write the stored texts back into this directory (with\n"
                      "                     names or numbers: just those, without asking)\n"
                      "    --long-names     under the long names"),
            std::string::npos)
      << help;
}

TEST(CommandTable, HelpLinesFitEightyColumns) {
  const std::string help = help_text();
  size_t start = 0;
  while (start < help.size()) {
    const size_t end = help.find('\n', start);
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    start = end + 1;
  }
}

TEST(Request, ModesAndTheirParts) {
  EXPECT_EQ(parse_request({}).mode, Mode::kCatalogue);
  EXPECT_TRUE(parse_request({}).catalogue.descriptions_editable);
  EXPECT_EQ(parse_request({"Export"}).mode, Mode::kExport);
  EXPECT_TRUE(parse_request({"Export"}).catalogue.export_mode);
  EXPECT_FALSE(parse_request({"export"}).catalogue.descriptions_editable);
  EXPECT_EQ(parse_request({"TEMPLATE"}).mode, Mode::kTemplate);
  EXPECT_EQ(parse_request({"a.txt", "B*.md"}).patterns,
            (std::vector<std::string>{"a.txt", "B*.md"}));
  EXPECT_EQ(parse_request({"--list=tsv"}).layout, ListLayout::kTabs);
  EXPECT_EQ(parse_request({"--cat", "A", "2"}).entries, (std::vector<std::string>{"A", "2"}));
  EXPECT_EQ(parse_request({"--grep", "word"}).text, "word");
  const Request misused = parse_request({"--grep", "a", "b"});
  EXPECT_EQ(misused.mode, Mode::kMisused);
  EXPECT_EQ(misused.misused, "--grep");
}

TEST(Request, LongNamesOnlyAfterTheModeInAnyCase) {
  struct Case {
    std::vector<std::string> params;
    ExportNames names;
  };
  const Case cases[] = {
      {{"export"}, ExportNames::kStored},
      {{"export", "--long-names"}, ExportNames::kLongNames},
      {{"EXPORT", "--Long-Names"}, ExportNames::kLongNames},
      {{"export", "--long"}, ExportNames::kStored},
      {{"--long-names"}, ExportNames::kStored},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_request(c.params).catalogue.export_options.names, c.names) << c.params.back();
  }
}

// roff writes "-" as "\\-"; the test reads the page as man would show it.
std::string unescaped(std::string page) {
  for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) {
    page.erase(at, 1);
  }
  return page;
}

TEST(Manual, EveryRowKeyAndCodeIsOnThePage) {
  const std::string page = unescaped(manual_page());
  for (const CommandRow& row : kCommands) {
    for (const std::string& word : split_words(row.words)) {
      EXPECT_NE(page.find(word), std::string::npos) << word;
    }
  }
  for (const ModeOptionRow& option : kModeOptions) {
    for (const std::string& word : split_words(option.words)) {
      EXPECT_NE(page.find(word), std::string::npos) << word;
    }
  }
  for (const auto& binding : kViewKeys) {
    EXPECT_NE(page.find(keys::key_name(binding.key)), std::string::npos)
        << keys::key_name(binding.key);
  }
  for (const auto& binding : kMenuKeys) {
    EXPECT_NE(page.find(keys::key_name(binding.key)), std::string::npos)
        << keys::key_name(binding.key);
  }
  for (const ReportRow& row : report_rows()) {
    EXPECT_NE(page.find("\n" + std::to_string(code_value(row.code)) + "\n\"" + row.text),
              std::string::npos)
        << row.text;
  }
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
  const std::string section = page.substr(from, page.find(".SH ", from + 1) - from);
  std::set<std::string> read = {"TERM",    "TERMINFO", "TERMINFO_DIRS",
                                "COLUMNS", "LINES",    "ESCDELAY"};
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
  EXPECT_TRUE(read.contains("ZELMOR_SYNC") && read.contains("ZELMOR_IMAGE_COPY"))
      << "the scan finds the program's variables";
  read.erase("ZELMOR_NO_REEXEC");
  for (const std::string& name : read) {
    EXPECT_TRUE(
        std::regex_search(section, std::regex(R"(\n\.B (.*\\fB)?)" + name + R"((\\fR|\n))")))
        << name;
  }
  EXPECT_EQ(page.find("ZELMOR_NO_REEXEC"), std::string::npos);
}

TEST(Manual, CompletionOffersEveryOptionAndAsksTheLibraryForNames) {
  const std::string script = bash_completion();
  for (const CommandRow& row : kCommands) {
    for (const std::string& word : split_words(row.words)) {
      EXPECT_NE(script.find(word), std::string::npos) << word;
    }
  }
  EXPECT_NE(script.find("--list=tsv"), std::string::npos);
  EXPECT_NE(script.find("export|--cat|--remove|--rename) word="), std::string::npos) << script;
  EXPECT_NE(script.find("complete -o default -F _zelmor zelmor"), std::string::npos);
}

}  // namespace
}  // namespace zelmor
