// The functions the command table's rows name: one for each mode, one for
// each option and the checks of operands. A mode's function runs it on the
// run's state (run_state.h), bound and read as the row says; a failure it
// cannot go on from ends the run (RunEnded), which the one run path
// (run.cpp) catches for every mode alike. An option's function puts what
// it asks into the request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelmor {

struct RunState;
struct Request;

using ModeRunner = void (*)(RunState& run);

// The full-screen modes (screen_modes.cpp).
void run_catalogue(RunState& run);
void run_import(RunState& run);
void run_replace(RunState& run);
void run_update(RunState& run);
void run_export(RunState& run);
void run_template(RunState& run);

// The modes that read the library and print (reading_modes.cpp).
void run_list(RunState& run);
void run_list_tsv(RunState& run);
void run_cat(RunState& run);
void run_grep(RunState& run);

// The modes that change the library without the full screen (changing_modes.cpp).
void run_remove(RunState& run);
void run_rename(RunState& run);
void run_compact(RunState& run);
void run_upgrade(RunState& run);

// The answers from the command line alone (answers.cpp).
void run_help(RunState& run);
void run_version(RunState& run);
void run_misuse(RunState& run);

// The options (options.cpp).
[[nodiscard]] bool set_library_file(Request& request, std::string_view file);
[[nodiscard]] bool set_wait_bound(Request& request, std::string_view seconds);
[[nodiscard]] bool set_long_names(Request& request, std::string_view);
[[nodiscard]] bool set_no_clobber(Request& request, std::string_view);
[[nodiscard]] bool set_into(Request& request, std::string_view directory);
[[nodiscard]] bool set_export_all(Request& request, std::string_view);
[[nodiscard]] bool set_no_pause(Request& request, std::string_view);

// The checks of operands (options.cpp).
std::optional<std::string> refused_exported_entry(const std::string& name, bool after_dashes);
std::optional<std::string> refused_file_name(const std::string& name, bool after_dashes);

}  // namespace zelmor
