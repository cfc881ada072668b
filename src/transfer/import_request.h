// What an import run is asked to take: its requests, each a path whose last
// component may hold wildcards, and the rules on the names they find.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/command_line.h"

namespace zelmor {

// One request for a single parameter (current_request); with several
// parameters each is a request of its own, in the order given.
std::vector<std::string> import_requests(const CommandLine& command_line);

// Names the import passes over: those holding ".EXE", ".COM", ".BAT" or
// "IMAGE." (exact case, on the upper-case DOS name).
bool excluded_name(std::string_view found_name);

// The found name followed by spaces up to 12 characters, as the record
// stores it.
std::string padded_name(std::string_view found_name);

}  // namespace zelmor
