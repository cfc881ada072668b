// Every failure here names the journal or the container on standard error
// (the failure's reason line, or a notice when the run goes on), because the
// report line alone ("file write error") cannot tell a user that a journal is
// in the way or why.
#include "store/container_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/files/disk_sync.h"
#include "platform/files/failure_reason.h"
#include "platform/files/host_file.h"
#include "platform/files/write_access.h"
#include "store/exit_code.h"

namespace zelmor {
namespace {

void say(Notices& notices, const std::string& path, const std::string& text) {
  notices.add("zelmor: " + path + ": " + text);
}

void say_error(Notices& notices, const std::string& path, int error) {
  notices.add("zelmor: " + FailureReason{path, error}.describe());
}

// Why the file a look at a journal's name found is foreign by its owner or
// mode, which show without reading it (a stranger's file this run may not
// read is foreign, not unreadable); empty when it may be a journal, or when
// not even that could be looked at.
std::string foreign_because(int err, const host::FileFacts& facts,
                            const host::FileFacts& container) {
  if (err != 0 && facts.device == 0 && facts.inode == 0) return {};
  return why_not_owned(facts, container, host::running_user());
}

}  // namespace

ContainerJournal::ContainerJournal(std::string container_host_path, int64_t image_size)
    : journal_(std::move(container_host_path)),
      image_size_(image_size),
      durable_(disk_sync::wanted()) {}

void ContainerJournal::say_once(const std::string& path, const std::string& text) {
  if (said_.insert(path).second) say(notices_, path, text);
}

ContainerState ContainerJournal::container_state() const {
  ContainerState state;
  state.image_size = image_size_;
  std::vector<uint8_t> record;
  if (const int err = host::read_range(journal_.container_file(), image_size_, kRecordSize, record,
                                       state.file)) {
    end_run(ExitCode::kReadError, FailureReason{journal_.container(), err});
  }
  // A container too short to hold a record matches no journal; reading it
  // is refused later with its own reason.
  if (record.size() == kRecordSize) std::copy(record.begin(), record.end(), state.record.begin());
  state.read_at = [file = journal_.container_file()](int64_t position, size_t count) {
    std::vector<uint8_t> bytes;
    host::FileFacts ignored;
    if (host::read_range(file, position, count, bytes, ignored) != 0) bytes.clear();
    return bytes;
  };
  return state;
}

void ContainerJournal::say_unprotected_directories() {
  for (const std::string& directory : disk_sync::take_unprotected_directories()) {
    say(notices_, directory,
        "its file system does not sync directories; changes there are not protected against "
        "power loss");
  }
}

void ContainerJournal::say_foreign(const std::vector<ForeignFile>& found) {
  const ForeignFile* first = nullptr;
  size_t more = 0;
  for (const ForeignFile& file : found) {
    if (!said_.insert(file.path).second) continue;
    if (first == nullptr) {
      first = &file;
    } else {
      ++more;
    }
  }
  if (first == nullptr) return;
  std::string text = "not a journal of this library (" + first->why + "); left alone";
  if (more > 0) {
    text += more == 1 ? ", as is 1 more file" : ", as are " + std::to_string(more) + " more files";
    text += " named like its journals";
  }
  say(notices_, first->path, text);
}

bool ContainerJournal::any_owned(const std::vector<JournalFile>& files) {
  const host::FileFacts container = container_state().file;
  bool owned = false;
  std::vector<ForeignFile> foreign;
  for (const JournalFile& file : files) {
    std::vector<uint8_t> bytes;
    host::FileFacts facts;
    // Only the facts matter here: no bytes are read.
    const int err = host::read_own_file(file.path, 0, bytes, facts);
    if (err == ENOENT) continue;
    const std::string why = foreign_because(err, facts, container);
    if (why.empty()) {
      owned = true;
    } else {
      foreign.push_back({file.path, why});
    }
  }
  say_foreign(foreign);
  return owned;
}

bool ContainerJournal::may_be_pending() {
  // The common case costs one look at the directory: no journal, no lock.
  std::vector<JournalFile> files;
  if (const int err = journal_.find(files)) {
    say_once(journal_.directory(),
             "cannot look for a journal there: " + std::string(std::strerror(err)));
    return false;
  }
  // Files no run could trust are never waited for.
  return !files.empty() && any_owned(files);
}

void ContainerJournal::recover_locked_or_end_run() {
  view_.reset();
  view_reason_ = {};
  std::vector<JournalFile> files;
  if (journal_.find(files) != 0 || files.empty()) return;
  std::vector<ForeignFile> foreign;
  recover_from(files, foreign);
  say_foreign(foreign);
}

void ContainerJournal::recover_from(const std::vector<JournalFile>& files,
                                    std::vector<ForeignFile>& foreign) {
  ContainerState state = container_state();
  const unsigned user = host::running_user();
  for (const JournalFile& file : files) {
    std::vector<uint8_t> bytes;
    host::FileFacts facts;
    const int err = host::read_own_file(file.path, kLargestJournal + 1, bytes, facts);
    if (err == ENOENT) continue;  // its writer committed while this run waited for the lock
    // Whose it is shows without reading it: a stranger's file this run may
    // not read is foreign, not unreadable.
    const std::string whose = foreign_because(err, facts, state.file);
    if (!whose.empty()) {
      foreign.push_back({file.path, whose});
      continue;
    }
    if (err != 0) {
      if (said_.insert(file.path).second) {
        say_error(notices_, file.path, err);
        say(notices_, file.path, "journal left alone; the library is read as it stands");
      }
      continue;
    }
    if (file.unfinished) {
      if (host::directory_writable(journal_.directory()) == 0) {
        // Its writer died before any change relied on it: under the
        // writers' lock nobody is writing it now.
        if (const int gone = host::remove_file(file.path); gone != 0 && gone != ENOENT) {
          if (said_.insert(file.path).second) say_error(notices_, file.path, gone);
        }
      }
      continue;
    }
    const JournalVerdict verdict = judge_journal(facts, bytes, state, user);
    if (!verdict.trusted) {
      foreign.push_back({file.path, verdict.why});
      continue;
    }
    if (const FailureReason why = restore_refusal(); !why.empty()) {
      view_ = view_before_change(verdict.image);
      view_reason_ = why;
      say(notices_, journal_.container(),
          "an interrupted change is shown undone; the library needs a run with write access "
          "to finish its recovery");
      return;
    }
    restore(verdict.image, file.path);
    if (view_) return;
    state = container_state();
  }
}

FailureReason ContainerJournal::restore_refusal() const {
  FailureReason why;
  if (!can_write_file(journal_.container_file(), &why, PathForm::kHost)) {
    return {journal_.container(), why.error};
  }
  if (const int err = host::directory_writable(journal_.directory())) {
    return {journal_.directory(), err};
  }
  return {};
}

void ContainerJournal::restore(const JournalImage& image, const std::string& path) {
  if (const int err = journal_.restore(image, path, durable_)) {
    // Restoring again is harmless, so the journal stays for the next run;
    // until then the container is read as it describes it. A container
    // that a run is starting from or running in place is the one refused.
    view_reason_ = {err == ETXTBSY ? journal_.container() : path, err};
    notices_.add("zelmor: " + view_reason_.describe());
    view_ = view_before_change(image);
    return;
  }
  say(notices_, journal_.container(), "an interrupted change was rolled back");
}

void ContainerJournal::read_through_or_end_run(int64_t& size, RecordBytes& record) const {
  if (!view_) return;
  size = view_->size;
  record = view_->record;
}

void ContainerJournal::read_through(int64_t position, std::vector<uint8_t>& bytes) const {
  if (!view_) return;
  const int64_t end = position + static_cast<int64_t>(bytes.size());
  for (const JournalRegion& r : view_->regions) {
    const int64_t r_end = r.position + static_cast<int64_t>(r.old_bytes.size());
    for (int64_t at = std::max(position, r.position); at < std::min(end, r_end); ++at) {
      bytes[static_cast<size_t>(at - position)] = r.old_bytes[static_cast<size_t>(at - r.position)];
    }
  }
  // The size before the change cuts off what the change appended.
  if (end > view_->size)
    bytes.resize(static_cast<size_t>(std::max<int64_t>(view_->size - position, 0)));
}

std::optional<FailureReason> ContainerJournal::before_change(
    int64_t size, const RecordBytes& record, const std::vector<JournalRegion>& regions,
    Change change, const RecordBytes* announced) {
  if (begun_) return std::nullopt;
  if (view_) {
    end_the_run(code_value(ExitCode::kWriteError),
                journal_.container() +
                    ": not changed: it needs a run with write access to finish its recovery");
  }
  host::FileFacts facts;
  std::vector<uint8_t> ignored;
  if (const int err = host::read_range(journal_.container(), 0, 0, ignored, facts)) {
    end_run(ExitCode::kReadError, FailureReason{journal_.container(), err});
  }
  JournalImage image;
  image.image_size = image_size_;
  image.old_size = size;
  image.old_record = record;
  image.device = facts.device;
  image.inode = facts.inode;
  image.regions = regions;
  if (announced) image.new_record = *announced;
  const JournalBeginResult begun = journal_.begin(image, durable_);
  switch (begun.outcome) {
    case JournalBegin::kWritten:
      begun_ = true;
      journaled_ = regions;
      return std::nullopt;
    case JournalBegin::kNotProtected:
      if (!unprotected_said_) {
        say(notices_, journal_.directory(),
            "cannot keep a journal there; this change is not protected against a crash");
        unprotected_said_ = true;
      }
      return std::nullopt;
    case JournalBegin::kNoRoom:
      // The disk is full, not the journal's file, which is gone again.
      if (change == Change::kAppending) return FailureReason{journal_.directory(), begun.error};
      // Rewriting the record takes no new room: the change is worth more
      // than its protection.
      if (!unprotected_said_) {
        say(notices_, journal_.directory(),
            "no room for a journal; this change is not protected against a crash");
        unprotected_said_ = true;
      }
      return std::nullopt;
    case JournalBegin::kFailed:
      break;
  }
  end_run(ExitCode::kWriteError, FailureReason{begun.where, begun.error});
}

void ContainerJournal::before_writes_in_place_or_end_run(
    const RecordBytes& record, const std::vector<std::vector<uint8_t>>& region_bytes) {
  if (!begun_) return;
  if (const int err = journal_.announce(record, region_bytes, durable_)) {
    say(notices_, journal_.path(), "kept: the next run rolls this change back");
    end_run(ExitCode::kWriteError, FailureReason{journal_.path(), err});
  }
}

void ContainerJournal::after_record_write_or_end_run() {
  if (!begun_) return;
  begun_ = false;
  journaled_.clear();
  const std::string path = journal_.path();
  if (const int err = journal_.commit(false)) {
    say(notices_, path, "kept: the next run rolls this change back");
    end_run(ExitCode::kWriteError, FailureReason{path, err});
  }
  // The change is made; a removal that may not survive a power cut is only
  // worth a word (the next run would find the change undone, which the
  // journal allows).
  if (!durable_) return;
  if (const int err = host::sync_directory(journal_.directory())) {
    say_error(notices_, journal_.directory(), err);
  }
}

void ContainerJournal::abandon_unwritten() {
  if (!begun_) return;
  begun_ = false;
  journaled_.clear();
  // Left behind, it would only roll back what was never changed.
  static_cast<void>(journal_.commit(false));
}

}  // namespace zelmor
