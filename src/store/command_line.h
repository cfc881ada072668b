// The command line of a run as the modes see it: the parameters as typed,
// the first one lower-cased to pick the mode, and the first one again as the
// import request together with the directory part put in front of every
// name it finds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// A copy with "A".."Z" turned into "a".."z"; every other byte unchanged.
std::string Lowercase(const std::string& convert_string);

// The request cut after its last ":", "\" or "/"; empty when it holds none.
// Kept as typed: it is put in front of every name found.
std::string request_directory_of(std::string_view request);

struct CommandLine {
  std::vector<std::string> params;     // parameters 1..n as typed
  std::string param;                   // first parameter, lower-cased
  std::string current_request;         // the import request as typed
  std::string request_directory;       // current_request up to its last ":", "\" or "/"
  std::string current_directory_path;  // DOS form, for the same-drive rule

  int ParamCount() const { return static_cast<int>(params.size()); }

  // Everything but current_directory_path, which only the shell looks up.
  static CommandLine parse(std::vector<std::string> params);
};

}  // namespace zelmor
