/*
 * Keeps the last directory listing in one slot and reuses it while the directory's stat stamp
 * stays the same. An OwnChange is built before the run changes a name and told of it afterwards;
 * it edits the listing and stamps it anew, which saves a fresh read. The pointer current_view
 * returns leads into that slot, so later calls can change what it shows.
 */
#include "platform/files/directory_view.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace zelmor::dospath {
namespace {

// Device and inode catch another directory put at the same path; ctime catches a change whose
// mtime was set back.
struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime {};
  struct timespec ctime {};

  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

bool stamp_of(const std::string& host_dir, Stamp& stamp) {
  struct stat st {};
  if (::stat(host_dir.empty() ? "." : host_dir.c_str(), &st) != 0) return false;
  stamp = {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
  return true;
}

struct KeptView {
  bool valid = false;
  std::string host_dir;
  Stamp stamp;
  std::vector<DirEntry> view;
};

KeptView kept;

bool kept_matches(const std::string& host_dir, const Stamp& now) {
  return kept.valid && kept.host_dir == host_dir && kept.stamp == now;
}

}  // namespace

const std::vector<DirEntry>* current_view(const std::string& host_dir) {
  // Stamped before the read: a change during the read makes the next
  // look-up read again.
  Stamp now;
  const bool stamped = stamp_of(host_dir, now);
  if (stamped && kept_matches(host_dir, now)) return &kept.view;
  // The read fills kept.view in place, so the slot must not count as valid if it fails halfway.
  kept.valid = false;
  if (!stamped || !read_view(host_dir, kept.view)) return nullptr;
  kept = {true, host_dir, now, std::move(kept.view)};
  return &kept.view;
}

// Without a kept view of that directory there is nothing to follow, and no
// look at the directory (two a file written, an export's files among them).
OwnChange::OwnChange(std::string host_dir) : host_dir_(std::move(host_dir)) {
  Stamp now;
  current_ = kept.valid && kept.host_dir == host_dir_ && stamp_of(host_dir_, now) &&
             kept_matches(host_dir_, now);
}

void OwnChange::added(const std::string& name) {
  if (!current_ || name.empty() || name[0] == '.') return;
  auto& view = kept.view;
  // A file written over is listed already and gets no second entry, but the stamp is still
  // renewed.
  if (std::none_of(view.begin(), view.end(), [&](const DirEntry& e) { return e.host == name; })) {
    view.push_back({name, "", Kind::kFile});
    name_view(view);
  }
  current_ = stamp_of(host_dir_, kept.stamp);
  kept.valid = current_;
}

void OwnChange::removed(const std::string& name) {
  if (!current_) return;
  auto& view = kept.view;
  std::erase_if(view, [&](const DirEntry& e) { return e.host == name; });
  name_view(view);
  // The stamp must be taken after the removal, or the next look-up would read again; if stat
  // fails, the view is dropped.
  current_ = stamp_of(host_dir_, kept.stamp);
  kept.valid = current_;
}

void forget_view() {
  kept = {};
}

}  // namespace zelmor::dospath
