// Every failure here names the journal or the container on standard error
// (the failure's reason line, or a notice when the run goes on), because the
// report line alone ("file write error") cannot tell a user that a journal is
// in the way or why.
#include "store/container_journal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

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

bool journal_present(const std::string& path) {
  unsigned mode = 0;
  return host::permission_bits(path, mode) != ENOENT;
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool journal_sync_wanted() {
  const char* value = std::getenv("ZELMOR_SYNC");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

ContainerJournal::ContainerJournal(std::string container_host_path, int64_t image_size)
    : journal_(std::move(container_host_path)),
      image_size_(image_size),
      durable_(journal_sync_wanted()) {}

// The common case costs one stat: no journal, no lock.
bool ContainerJournal::may_be_pending() const {
  return journal_present(journal_.path());
}

void ContainerJournal::recover_locked() {
  view_.reset();
  int64_t size = 0;
  if (const int err = host::file_size(journal_.container_file(), size)) {
    end_run(ExitCode::kReadError, FailureReason{journal_.container(), err});
  }
  const JournalFound found = journal_.inspect(image_size_, size);
  switch (found.kind) {
    case JournalFound::Kind::None:
      return;  // the writer committed while this run waited for the lock
    case JournalFound::Kind::Unreadable:
      say_error(notices_, journal_.path(), found.error);
      say(notices_, journal_.path(), "journal left alone; the library is read as it stands");
      return;
    case JournalFound::Kind::Damaged:
      say(notices_, journal_.path(),
          "damaged journal left alone; the library is read as it stands");
      return;
    case JournalFound::Kind::Valid:
      if (may_restore()) {
        restore(found.image);
      } else {
        view_ = view_before_change(found.image);
        say(notices_, journal_.container(),
            "an interrupted change is shown undone; the library needs a run with write access "
            "to finish its recovery");
      }
      return;
  }
}

bool ContainerJournal::may_restore() const {
  return can_write_file(journal_.container_file(), nullptr, PathForm::kHost) &&
         host::directory_writable(directory_of(journal_.path())) == 0;
}

void ContainerJournal::restore(const JournalImage& image) {
  if (const int err = journal_.restore(image, durable_)) {
    // Restoring again is harmless, so the journal stays for the next run;
    // until then the container is read as it describes it.
    say_error(notices_, journal_.path(), err);
    view_ = view_before_change(image);
    return;
  }
  say(notices_, journal_.container(), "an interrupted change was rolled back");
}

void ContainerJournal::read_through(int64_t& size, RecordBytes& record) const {
  if (!view_) return;
  size = view_->size;
  record = view_->record;
}

void ContainerJournal::before_change(int64_t size, const RecordBytes& record) {
  if (begun_) return;
  if (view_) {
    end_the_run(code_value(ExitCode::kWriteError),
                journal_.container() +
                    ": not changed: it needs a run with write access to finish its recovery");
  }
  const JournalBeginResult begun = journal_.begin({image_size_, size, record}, durable_);
  switch (begun.outcome) {
    case JournalBegin::Written:
      begun_ = true;
      return;
    case JournalBegin::NotProtected:
      if (!unprotected_said_) {
        say(notices_, directory_of(journal_.path()),
            "cannot keep a journal there; this change is not protected against a crash");
        unprotected_said_ = true;
      }
      return;
    case JournalBegin::Failed:
      end_run(ExitCode::kWriteError, FailureReason{journal_.path(), begun.error});
  }
}

void ContainerJournal::after_record_write() {
  if (!begun_) return;
  begun_ = false;
  int err = 0;

  if (durable_) {
    // The appended data and the record reach the disk before the journal
    // that could undo them is gone.
    host::HostFile container;
    err = container.open_existing(journal_.container_file());
    if (err == 0) err = container.sync();
    const int closed = container.is_open() ? container.close() : 0;
    if (err == 0) err = closed;
    if (err != 0) {
      say(notices_, journal_.path(), "kept: the next run rolls this change back");
      end_run(ExitCode::kWriteError, FailureReason{journal_.container(), err});
    }
  }
  if ((err = journal_.commit(false)) != 0) {
    say(notices_, journal_.path(), "kept: the next run rolls this change back");
    end_run(ExitCode::kWriteError, FailureReason{journal_.path(), err});
  }
  // The change is made; a removal that may not survive a power cut is only
  // worth a word.
  if (durable_ && (err = host::sync_directory(directory_of(journal_.path()))) != 0) {
    say_error(notices_, directory_of(journal_.path()), err);
  }
}

}  // namespace zelmor
