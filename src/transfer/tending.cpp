// Names are resolved on the record read under the lock, all of them before
// the first removal, so "--remove 3 5" means the third and fifth entries as
// the user listed them.
#include "transfer/tending.h"

#include <algorithm>
#include <set>

#include "platform/files/file_lock.h"
#include "store/exit_code.h"
#include "transfer/entry_names.h"
#include "transfer/library_print.h"

namespace zelmor {
namespace {

// Refuses a read-only library before asking for the lock, then takes the lock before reloading: a
// record read earlier may have been changed by another run, and entry numbers must be looked up in
// the one that will be written back.
void lock_for_change_or_end_run(Container& container, FileLock& lock) {
  if (!container.writable()) {
    end_run(container.refusal_code(ExitCode::kReadOnlyLibrary), container.read_only_reason());
  }
  container.lock_or_end_run(lock, FileLock::Mode::kExclusive, ExitCode::kWriteError);
  container.reload_or_end_run();
}

void say(Notices& notices, const std::string& text) {
  notices.add("zelmor: " + text);
}

}  // namespace

// A name that is not found does not hold back the others: the found entries are still removed, and
// false reports the partial result.
bool remove_entries_or_end_run(Container& container, const std::vector<std::string>& names,
                               Notices& notices) {
  FileLock lock;
  lock_for_change_or_end_run(container, lock);
  // A set, so an entry named twice (by number and by name, say) is removed once; its ascending
  // order is what the removal loop walks backwards: 3 5 3 becomes {3, 5}, and 5 goes before 3.
  std::set<int> chosen;
  bool all_found = true;
  for (const std::string& name : names) {
    const int k = find_entry(container.entries(), name);
    if (k == 0) {
      say(notices, name + ": no such entry");
      all_found = false;
    } else {
      chosen.insert(k);
    }
  }
  // Nothing to remove, so the record is not rewritten.
  if (chosen.empty()) return all_found;
  // From the last up, so every number still names the entry it named.
  for (auto k = chosen.rbegin(); k != chosen.rend(); ++k) container.remove_entry(*k);
  container.write_or_end_run();
  lock.release();
  suggest_compaction(container, notices);
  return all_found;
}

bool rename_entry_or_end_run(Container& container, const std::string& old_name,
                             const std::string& new_name, Notices& notices) {
  FileLock lock;
  lock_for_change_or_end_run(container, lock);
  const int k = find_entry(container.entries(), old_name);
  if (k == 0) {
    say(notices, old_name + ": no such entry");
    return false;
  }
  const NewName name = check_new_name(container.entries(), k, new_name);
  if (!name.accepted()) {
    say(notices, name.refusal);
    return false;
  }
  // Compared in padded form, as the record holds it; an unchanged name counts as success without a
  // write.
  if (container.entry(k).name.str() == name.padded) return true;
  container.rename_entry(k, name.padded);
  container.write_or_end_run();
  return true;
}

void suggest_compaction(const Container& container, Notices& notices) {
  const int64_t live = container.entries().bytes_in_use(container.text_area());
  const int64_t free = container.entries().free_bytes(container.text_area());
  // Equal amounts stay silent: with 1000 bytes live, 1001 free are needed. With no live bytes, a
  // single free one is enough.
  if (free <= live) return;
  say(notices, std::to_string(free) +
                   " bytes of the library are free space; zelmor --compact gives them back");
}

}  // namespace zelmor
