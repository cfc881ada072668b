// The parser knows no mode by name: the rows say which words select a mode,
// which options it takes and how many operands, and the options' functions
// fill the request.
#include "shell/request.h"

#include "platform/ascii.h"

namespace zelmor {
namespace {

constexpr std::string_view kEndOfOptions = "--";

bool is_option(std::string_view param) {
  return param.size() > 1 && param.front() == '-';
}

Request misused(const std::string& param, std::string hint = "") {
  Request request;
  request.row = &kMisuseRow;
  request.no_parameters = false;
  request.misused = param;
  request.hint = std::move(hint);
  return request;
}

bool same_word(const OptionRow& row, std::string_view param, std::string_view word) {
  return row.any_case ? ascii::lower(param) == ascii::lower(word) : param == word;
}

// An option's row, and its argument when given after "=" (a long word).
struct OptionMatch {
  const OptionRow* row = nullptr;
  std::optional<std::string_view> joined_argument;
};

OptionMatch match_option(std::span<const OptionRow> rows, std::string_view param) {
  for (const OptionRow& row : rows) {
    for (const std::string_view word : each_word(row.words)) {
      if (same_word(row, param, word)) return {&row, std::nullopt};
      const bool joins = *row.argument != '\0' && word.starts_with("--");
      if (joins && param.size() > word.size() && param[word.size()] == '=' &&
          same_word(row, param.substr(0, word.size()), word)) {
        return {&row, param.substr(word.size() + 1)};
      }
    }
  }
  return {};
}

enum class Taken : uint8_t { kNotOneOfThem, kTaken, kRefused };

// The option at params[at] when it is one of `rows`, with its argument (at
// is left on the last parameter taken); `taken` is its row.
Taken take_option(std::span<const OptionRow> rows, const std::vector<std::string>& params,
                  size_t& at, Request& request, const OptionRow** taken = nullptr) {
  const OptionMatch match = match_option(rows, params[at]);
  if (!match.row) return Taken::kNotOneOfThem;
  if (taken) *taken = match.row;
  std::string_view argument;
  if (match.joined_argument) {
    argument = *match.joined_argument;
  } else if (*match.row->argument != '\0') {
    if (at + 1 >= params.size()) return Taken::kRefused;
    argument = params[++at];
  }
  return match.row->apply(request, argument) ? Taken::kTaken : Taken::kRefused;
}

// The row the parameter at `at` selects, and where its own parameters
// start; none for a misuse.
const CommandRow* mode_of(const std::vector<std::string>& params, size_t at, size_t& from) {
  const std::string& first = params[at];
  from = at + 1;
  if (first == kEndOfOptions) return &mode_row(Mode::kImport);
  if (const CommandRow* row = command_row(first)) return row;
  if (is_option(first)) return nullptr;
  from = at;
  return &mode_row(Mode::kImport);
}

// The mode's options and operands, params[from..].
Request read_mode(const CommandRow& row, const std::vector<std::string>& params, size_t word,
                  size_t from, Request request) {
  request.row = &row;
  request.no_parameters = false;
  bool ended = params[word] == kEndOfOptions;
  const OptionRow* instead_of_operands = nullptr;
  for (size_t at = from; at < params.size(); ++at) {
    const std::string& param = params[at];
    if (!ended && param == kEndOfOptions) {
      ended = true;
      continue;
    }
    if (!ended && !row.options.empty() && is_option(param)) {
      const OptionRow* option = nullptr;
      if (take_option(row.options, params, at, request, &option) != Taken::kTaken) {
        return misused(param);
      }
      if (option->instead_of_operands) instead_of_operands = option;
      continue;
    }
    if (row.operands.refused) {
      if (const auto hint = row.operands.refused(param, ended)) return misused(param, *hint);
    }
    request.operands.push_back(param);
  }
  if (instead_of_operands && !request.operands.empty()) {
    return misused(request.operands.front(), std::string(each_word(instead_of_operands->words)[0]) +
                                                 " stands for every entry; name none with it");
  }
  if (request.operands.size() > row.operands.most)
    return misused(request.operands[row.operands.most]);
  if (request.operands.size() < row.operands.least) return misused(params[word]);
  return request;
}

}  // namespace

Request parse_request(const std::vector<std::string>& params) {
  Request request;
  size_t at = 0;
  for (; at < params.size() && params[at] != kEndOfOptions; ++at) {
    const std::string& option = params[at];
    const Taken taken = take_option(kLeadingOptions, params, at, request);
    if (taken == Taken::kRefused) return misused(option);
    if (taken == Taken::kNotOneOfThem) break;
  }
  if (at == params.size()) return request;
  // "--" alone is no parameter at all, as in the catalogue's own start.
  if (params[at] == kEndOfOptions && at + 1 == params.size()) return request;
  if (params[at].empty()) {
    // An empty first parameter shows the catalogue, as one started with
    // parameters does: descriptions are not edited.
    if (at + 1 < params.size()) return misused(params[at + 1]);
    request.no_parameters = false;
    return request;
  }
  size_t from = 0;
  const CommandRow* row = mode_of(params, at, from);
  if (!row) return misused(params[at]);
  return read_mode(*row, params, at, from, request);
}

}  // namespace zelmor
