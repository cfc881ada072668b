// The DOS view of one directory, kept between look-ups. A look-up of a name
// that is not spelt as the host spells it needs the whole directory (case-
// insensitive matches, 8.3 aliases); reading it again for every such name
// makes a run over many files quadratic in the directory's size.
//
// Invariants: the kept view is used only while the directory's identity and
// its modification and change times are those stamped when it was read (or
// when this process last changed it through OwnChange); any other change to
// the directory makes the next look-up read it again. A change of another
// process in the instant between OwnChange's stamp check and the change it
// wraps is missed until the directory changes again; look-ups try the exact
// host spelling first in any case, so only a differently spelt name could
// be missed.
#pragma once

#include <string>
#include <vector>

#include "platform/files/dos_path.h"

namespace zelmor::dospath {

// The view of host_dir ("" = the current directory) as it stands now; null
// when the directory cannot be read. Valid until the next call.
const std::vector<DirEntry>* current_view(const std::string& host_dir);

// A change this process makes to a directory's entries: constructed just
// before the change, told what it did just after, so the kept view follows
// the change instead of being read again.
class OwnChange {
 public:
  explicit OwnChange(std::string host_dir);
  OwnChange(const OwnChange&) = delete;
  OwnChange& operator=(const OwnChange&) = delete;

  void added(const std::string& name);  // a regular file of that host name
  void removed(const std::string& name);

 private:
  std::string host_dir_;
  bool current_;  // the kept view was the directory's state before the change
};

// Forgets the kept view (for tests).
void forget_view();

}  // namespace zelmor::dospath
