// Long host names kept across the 8.3 record. A file stored under a name
// other than its own (an alias such as APACHE~1.TXT, a changed character)
// gets its host name as its description, in code page 437, so the catalogue
// shows what it was called; the export can write it back under that name.
//
// Invariants: a description is only ever filled when it was empty, and is
// never longer than 29 bytes, each a printable code page 437 character. A
// long name is offered to the export only when the stored name is exactly
// the alias that name would be given, so a description the user typed, one
// that was cut at 29 cells or one with a `?` in place of a character never
// becomes a file name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/record.h"

namespace zelmor::longname {

// True when the stored name (trailing spaces ignored) is not the host name
// up to ASCII letter case.
bool differs_beyond_case(std::string_view stored_name, std::string_view host_name);

// The host name (UTF-8) as a description: each character as its code page
// 437 byte, else as its nearest code page 437 letter (a letter without its
// accent), else `?`; a byte that is no UTF-8 is `?` too. At most 29 bytes.
std::string description_of(std::string_view host_name);

// Fills an empty description of a just-stored entry with its host name when
// the entry's name differs from it beyond case.
void describe(Entry& entry, std::string_view host_name);

// The host name (UTF-8) the entry's description gives back, when it is one:
// a plain file name of the current directory, not cut at 29 cells, and the
// host name the entry's alias was made from. Empty otherwise.
std::optional<std::string> restored_name(const Entry& entry);

// The name the user knows the text by: its real name; for a text an
// earlier version stored (no real name), the long name its description
// gives back; else empty.
std::string known_name(const Entry& entry);

// True when the description is the one the import made from the entry's
// real name (or is empty).
bool description_from_real_name(const Entry& entry);

// True when the real name tells more than the stored name (it is not the
// stored name itself).
bool real_name_tells_more(const Entry& entry);

}  // namespace zelmor::longname
