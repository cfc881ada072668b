// The parser. Options are matched exactly; the mode words "export" and
// "template" in any letter case; any other first parameter is an import
// request, as is every parameter after it.
#include "shell/request.h"

#include "platform/ascii.h"

namespace zelmor {
namespace {

Request misused(const std::string& param) {
  Request request;
  request.mode = Mode::kMisused;
  request.misused = param;
  return request;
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
      return request;
    case Mode::kVersion:
      return alone ? request : misused(first);
    case Mode::kList:
      request.layout = first == "--list" ? ListLayout::kColumns : ListLayout::kTabs;
      return alone ? request : misused(first);
    case Mode::kCat:
      request.entries.assign(params.begin() + 1, params.end());
      return alone ? misused(first) : request;
    case Mode::kGrep:
      if (params.size() != 2) return misused(first);
      request.text = params[1];
      return request;
    default:
      return misused(first);
  }
}

}  // namespace

Request parse_request(const std::vector<std::string>& params) {
  Request request;
  if (params.empty()) return request;
  const std::string& first = params.front();
  if (!first.empty() && first.front() == '-') return parse_option(params);
  const std::string word = ascii::lower(first);
  if (word == "template") {
    request.mode = Mode::kTemplate;
  } else if (word.empty() || word == "export") {
    request.mode = word.empty() ? Mode::kCatalogue : Mode::kExport;
    request.catalogue.export_mode = !word.empty();
    request.catalogue.descriptions_editable = false;
    for (size_t i = 1; i < params.size(); ++i) {
      if (ascii::lower(params[i]) == kLongNamesOption) {
        request.catalogue.export_names = ExportNames::kLongNames;
      }
    }
  } else {
    request.mode = Mode::kImport;
    request.patterns = params;
  }
  return request;
}

}  // namespace zelmor
