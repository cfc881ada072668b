// The 8.3 view of a host directory and the fixed-field form DOS matches names
// in. Pure functions over names, so the alias rules are tested without a disk.
//
// Invariants: within one directory every DOS name is unique, upper case,
// valid 8.3; aliases depend only on the set of host names (sorted bytewise),
// so they stay the same while the directory is unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelmor::dosnames {

// True when the name, upper-cased, is a valid 8.3 DOS name that needs no
// alias: ASCII, base 1-8, at most one dot, extension 0-3 characters, no
// character DOS forbids, no device name as its base.
bool is_plain_83(std::string_view host_name);

// True for a name the import stores as it is: a valid 8.3 name (as
// is_plain_83) that is upper case already.
bool is_stored_form(std::string_view name);

// DOS names for host names given in sorted order, one for one: valid 8.3
// names upper-cased (the first of case-only twins wins), the rest aliases
// BASE~N.EXT taking the lowest N not used by any other name.
std::vector<std::string> assign_dos_names(const std::vector<std::string>& sorted_host_names);

// The alias BASE~N.EXT a host name gets with number `n` (1 and up), whether
// or not the name needs one.
std::string numbered_alias(std::string_view host_name, int n);

// The 11-byte fixed-field form: 8 name characters and 3 extension characters,
// space-padded, upper-cased. "*" fills the rest of its field with "?" and what
// follows it in that field is ignored; a name without a dot has a blank
// extension; characters beyond a field's width are dropped.
std::string fixed_fields(std::string_view name);

// A component as DOS would look it up: trailing spaces and one trailing dot
// removed ("NAME." is "NAME"), upper-cased.
std::string lookup_form(std::string_view component);

}  // namespace zelmor::dosnames
