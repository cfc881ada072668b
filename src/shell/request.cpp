// The parser. Options are matched exactly (export's --long-names in any
// letter case, as it always was); the mode words "export" and "template" in
// any letter case; any other first parameter is an import request, as is
// every parameter after it. A parameter a mode does not take makes the
// whole request a misuse: nothing is ever silently ignored.
#include "shell/request.h"

#include <charconv>

#include "platform/ascii.h"

namespace zelmor {
namespace {

constexpr const char* kEndOfOptions = "--";
constexpr std::string_view kWaitOption = "--wait=";
constexpr std::string_view kNoPauseOption = "--no-pause";

// SECONDS of --wait=SECONDS: a whole or decimal number of seconds, at most a day.
std::optional<std::chrono::milliseconds> wait_seconds(std::string_view text) {
  double seconds = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(seconds >= 0) ||
      seconds > 86400) {
    return std::nullopt;
  }
  return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

Request misused(const std::string& param, std::string hint = "") {
  Request request;
  request.mode = Mode::kMisused;
  request.misused = param;
  request.hint = std::move(hint);
  return request;
}

bool is_option(const std::string& param) {
  return param.size() > 1 && param.front() == '-';
}

// params[from..] without the first "--".
std::vector<std::string> operands(const std::vector<std::string>& params, size_t from) {
  std::vector<std::string> out;
  bool ended = false;
  for (size_t i = from; i < params.size(); ++i) {
    if (!ended && params[i] == kEndOfOptions) {
      ended = true;
      continue;
    }
    out.push_back(params[i]);
  }
  return out;
}

Request parse_option(const std::vector<std::string>& params) {
  const std::string& first = params.front();
  const CommandRow* row = command_row(first);
  const bool alone = params.size() == 1;
  Request request;
  if (!row) return misused(first);
  request.mode = row->mode;
  switch (row->mode) {
    case Mode::kHelp:
    case Mode::kVersion:
    case Mode::kList:
      if (!alone) return misused(params[1]);
      request.layout = first == "--list=tsv" ? ListLayout::kTabs : ListLayout::kColumns;
      return request;
    case Mode::kCompact:
      if (!alone) return misused(params[1]);
      return request;
    case Mode::kCat:
    case Mode::kRemove:
      request.entries = operands(params, 1);
      return request.entries.empty() ? misused(first) : request;
    case Mode::kRename:
      request.entries = operands(params, 1);
      return request.entries.size() != 2 ? misused(first) : request;
    case Mode::kReplace:
    case Mode::kUpdate:
      request.patterns = operands(params, 1);
      return request.patterns.empty() ? misused(first) : request;
    case Mode::kGrep:
      request.entries = operands(params, 1);
      if (request.entries.size() != 1) return misused(first);
      request.text = request.entries.front();
      request.entries.clear();
      return request;
    default:
      return misused(first);
  }
}

Request parse_export(const std::vector<std::string>& params) {
  Request request;
  request.mode = Mode::kExport;
  request.catalogue.export_mode = true;
  request.catalogue.descriptions_editable = false;
  ExportOptions& options = request.catalogue.export_options;
  bool ended = false;
  for (size_t i = 1; i < params.size(); ++i) {
    const std::string& param = params[i];
    if (!ended && param == kEndOfOptions) {
      ended = true;
    } else if (!ended && is_option(param)) {
      if (ascii::lower(param) == "--long-names") {
        options.names = ExportNames::kLongNames;
      } else if (param == "--no-clobber" || param == "-n") {
        options.keep_existing = true;
      } else if (param == "--into" && i + 1 < params.size()) {
        request.into = params[++i];
      } else if (param.rfind("--into=", 0) == 0 && param.size() > 7) {
        request.into = param.substr(7);
      } else if (param == "--all" || param == "-a") {
        request.catalogue.export_all = true;
      } else {
        return misused(param);
      }
    } else if (param.find('/') != std::string::npos) {
      return misused(
          param, "an entry name holds no \"/\"; to write into a directory, give --into " + param);
    } else {
      request.entries.push_back(param);
    }
  }
  if (request.catalogue.export_all && !request.entries.empty()) {
    return misused(request.entries.front(), "export --all writes every entry; name none with it");
  }
  return request;
}

// The modes that end with "Press any key" once their lines are written.
bool ends_with_key_prompt(const Request& request) {
  switch (request.mode) {
    case Mode::kImport:
    case Mode::kReplace:
    case Mode::kUpdate:
      return true;
    case Mode::kExport:
      return request.catalogue.export_all;
    default:
      return false;
  }
}

}  // namespace

Request parse_request(const std::vector<std::string>& params) {
  Request request;
  if (params.empty()) return request;
  const std::string& first = params.front();
  if (first.starts_with(kWaitOption)) {
    const auto bound = wait_seconds(std::string_view(first).substr(kWaitOption.size()));
    if (!bound) return misused(first);
    Request rest = parse_request({params.begin() + 1, params.end()});
    rest.wait_bound = bound;
    return rest;
  }
  if (first == kNoPauseOption) {
    Request rest = parse_request({params.begin() + 1, params.end()});
    if (rest.mode == Mode::kMisused) return rest;
    if (!ends_with_key_prompt(rest)) {
      return misused(first,
                     "--no-pause goes before an import, --replace, --update or export --all");
    }
    rest.closing = ClosingPause::kNone;
    rest.catalogue.closing = ClosingPause::kNone;
    return rest;
  }
  if (first == kEndOfOptions) {
    request.patterns = operands(params, 1);
    if (!request.patterns.empty()) request.mode = Mode::kImport;
    return request;
  }
  if (is_option(first)) return parse_option(params);
  const std::string word = ascii::lower(first);
  if (word == "export") return parse_export(params);
  if (word == "template") {
    const std::vector<std::string> names = operands(params, 1);
    if (names.size() > 1) return misused(names[1]);
    if (!names.empty()) {
      if (names[0].empty() || (is_option(names[0]) && params[1] != kEndOfOptions)) {
        return misused(names[0]);
      }
      request.template_name = names[0];
    }
    request.mode = Mode::kTemplate;
  } else if (word.empty()) {
    // An empty first parameter shows the catalogue, as one started with
    // parameters does: descriptions are not edited.
    if (params.size() > 1) return misused(params[1]);
    request.catalogue.descriptions_editable = false;
  } else {
    request.mode = Mode::kImport;
    request.patterns = operands(params, 0);
  }
  return request;
}

}  // namespace zelmor
