// Names compare as the catalogue shows them: trailing blanks ignored, ASCII
// case ignored.
#include "transfer/import_replace.h"

#include "platform/ascii.h"
#include "transfer/entry_names.h"
#include "transfer/long_name.h"

namespace zelmor {
namespace {

bool same_name(const Entry& entry, const std::string& found_name) {
  return ascii::upper(shown_name(entry.name.str())) == ascii::upper(found_name);
}

// The long name a file of this name brings, as the import describes it;
// empty when its stored name is its own.
std::string long_name_of(const std::string& found_name, const std::string& host_name) {
  if (host_name.empty() || !longname::differs_beyond_case(found_name, host_name)) return {};
  return longname::description_of(host_name);
}

}  // namespace

std::vector<int> entries_standing_for(const EntryList& entries, const std::string& found_name,
                                      const std::string& host_name) {
  std::vector<int> found;
  const std::string long_name = long_name_of(found_name, host_name);
  if (!long_name.empty()) {
    for (int k = 1; k <= entries.count(); ++k) {
      if (entries[k].description.str() == long_name) found.push_back(k);
    }
    if (!found.empty()) return found;
  }
  for (int k = 1; k <= entries.count(); ++k) {
    // An entry of this alias that is known as another long name is another file.
    if (same_name(entries[k], found_name) &&
        (long_name.empty() || !longname::restored_name(entries[k]))) {
      found.push_back(k);
    }
  }
  return found;
}

Entry replacement(const Entry& old, int64_t stored, int32_t time, const std::string& found_name,
                  const std::string& host_name) {
  Entry entry = old;
  const std::string long_name = long_name_of(found_name, host_name);
  if (!long_name.empty() && longname::restored_name(old) && old.description.str() != long_name) {
    entry.description.assign(long_name);
  }
  entry.size = static_cast<int32_t>(stored);
  entry.offset = static_cast<int32_t>(stored);
  entry.time = time;
  return entry;
}

bool newer_than(int32_t time, int32_t stored_time) {
  return static_cast<uint32_t>(time) > static_cast<uint32_t>(stored_time);
}

}  // namespace zelmor
