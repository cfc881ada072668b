// Names compare ignoring ASCII case and trailing blanks, as --cat finds them.
#include "transfer/entry_names.h"

#include "platform/ascii.h"
#include "platform/files/dos_names.h"
#include "transfer/import_request.h"

namespace zelmor {

std::string shown_name(const std::string& stored) {
  const size_t end = stored.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : stored.substr(0, end + 1);
}

NewName check_new_name(const EntryList& entries, int k, std::string_view typed) {
  const std::string name = ascii::upper(typed);
  if (name.empty()) return {{}, "a name is needed"};
  if (!dosnames::is_plain_83(name)) return {{}, name + ": not a DOS 8.3 name"};
  if (excluded_name(name)) return {{}, name + ": the import never stores a name like this"};
  for (int x = 1; x <= entries.count(); ++x) {
    if (x != k && ascii::upper(shown_name(entries[x].name.str())) == name) {
      return {{}, name + ": another entry has this name"};
    }
  }
  return {padded_name(name), {}};
}

}  // namespace zelmor
