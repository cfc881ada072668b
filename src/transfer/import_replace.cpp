// The description a replaced entry was given by the import follows the new
// file's real name.
#include "transfer/import_replace.h"

#include "transfer/long_name.h"

namespace zelmor {

Entry replacement(const Entry& old, int64_t stored, int32_t time, const std::string& host_name) {
  Entry entry = old;
  const bool described_by_import = old.real_name.empty()
                                       ? longname::restored_name(old).has_value()
                                       : longname::description_from_real_name(old);
  if (described_by_import && !host_name.empty()) {
    entry.description.assign("");
    longname::describe(entry, host_name);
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
