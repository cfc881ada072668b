// What an import run is asked to take: its requests, each a path whose last
// component may hold wildcards, and the rules on the names they find.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// The request cut after its last ":", "\" or "/"; empty when it holds none.
// Kept as typed: it is put in front of every name found.
std::string request_directory_of(std::string_view request);

// Names the import passes over: those holding ".EXE", ".COM", ".BAT" or
// "IMAGE." (exact case, on the upper-case DOS name).
bool excluded_name(std::string_view found_name);

// The found name followed by spaces up to 12 characters, as the record
// stores it.
std::string padded_name(std::string_view found_name);

}  // namespace zelmor
