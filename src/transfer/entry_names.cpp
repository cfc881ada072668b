// Stored names compare ignoring ASCII case and trailing blanks, real names
// exactly, as the matching of typed names finds them.
#include "transfer/entry_names.h"

#include "platform/ascii.h"
#include "platform/files/dos_names.h"
#include "transfer/import_request.h"
#include "transfer/long_name.h"

namespace zelmor {
namespace {

// Only the stored side is trimmed and upper-cased here, so `upper_name` must arrive in that form.
// Entry k is skipped, which lets an entry keep its own name.
bool stored_elsewhere(const EntryList& entries, int k, const std::string& upper_name) {
  for (int x = 1; x <= entries.count(); ++x) {
    if (x != k && ascii::upper(shown_name(entries[x].name.str())) == upper_name) return true;
  }
  return false;
}

// Case counts here, so two long names differing only in case can stand side by side under
// different aliases.
bool known_elsewhere(const EntryList& entries, int k, std::string_view real_name) {
  for (int x = 1; x <= entries.count(); ++x) {
    if (x != k && longname::known_name(entries[x]) == real_name) return true;
  }
  return false;
}

// BASE~N.EXT with the smallest N no other entry is stored under.
std::string fresh_alias(const EntryList& entries, int k, std::string_view long_name) {
  for (int n = 1;; ++n) {
    std::string alias = dosnames::numbered_alias(long_name, n);
    if (!stored_elsewhere(entries, k, alias)) return alias;
  }
}

}  // namespace

// An empty or all-blank name gives an empty string. For "A B  " the last non-blank is at 2, so
// three characters stay.
std::string shown_name(const std::string& stored) {
  const size_t end = stored.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : stored.substr(0, end + 1);
}

NewName check_new_name(const EntryList& entries, int k, std::string_view typed) {
  const std::string name(typed);
  if (name.empty()) return {{}, {}, "a name is needed"};
  // The limit counts bytes, so a letter outside ASCII uses up two or more in UTF-8.
  if (name.size() > kRealNameLength) {
    return {{}, {}, name + ": a name is at most " + std::to_string(kRealNameLength) + " bytes"};
  }
  if (name.find('/') != std::string::npos) return {{}, {}, name + ": a name holds no /"};
  const std::string upper = ascii::upper(name);
  const bool plain = dosnames::is_plain_83(upper);
  const std::string stored = plain ? upper : fresh_alias(entries, k, name);
  // Tested on the name to be stored, so a generated alias is held to the same rule as a plain
  // name.
  if (excluded_name(ascii::upper(stored))) {
    return {{}, {}, name + ": the import never stores a name like this"};
  }
  // Only a plain name needs the stored check, as `fresh_alias` has already passed over taken ones.
  if ((plain && stored_elsewhere(entries, k, upper)) || known_elsewhere(entries, k, name)) {
    return {{}, {}, name + ": another entry has this name"};
  }
  return {padded_name(stored), name, {}};
}

// Compares the recorded `real_name`, so going from notes.txt to Notes.txt is a change although the
// stored name stays NOTES.TXT.
bool names_as_now(const Entry& entry, const NewName& name) {
  return entry.name.str() == name.padded && entry.real_name == name.real_name;
}

void give_new_name(Container& container, int k, const NewName& name) {
  // Asked before the names change, because the answer depends on the old real name.
  const bool described_by_import = longname::description_from_real_name(container.entry(k));
  container.rename_entry(k, name.padded);
  container.set_real_name(k, name.real_name);
  if (!described_by_import) return;
  // A copy taken after the rename, so it carries the new names; the container gets the new
  // description only through `set_description`.
  Entry renamed = container.entry(k);
  renamed.description.assign("");
  longname::describe(renamed, name.real_name);
  container.set_description(k, renamed.description.str());
}

}  // namespace zelmor
