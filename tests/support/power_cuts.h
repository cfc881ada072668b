// Simulated power cuts. A change runs once, in this process, with the fault
// seam's recorder on: every operation it makes on the disk is kept (which
// file, where, which bytes, which syncs). From that list the states a power
// cut could leave are built, the way crash-consistency checkers build them:
//
//  - every prefix of the operations, as if the cut came after it and the
//    disk held everything it was given;
//  - for each prefix, the operations no later sync covers (a file's bytes,
//    size and mode until that file is synced; a name made, moved or removed
//    until its directory is synced) may be missing: each of them alone,
//    every two of them, and each such write torn (only its part before its
//    first, middle or last 512-byte sector on the disk).
//
// Each state is laid out in the change's directory (the library keeps its
// inode, which its journal names), the next run opens it and recovers, and
// `judge` says whether what it finds is sound: as before the change or as
// after it. A change is one row (PowerCutChange); the states tried and the
// first unsound ones are told per change.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zelmor::test {

struct PowerCutChange {
  std::string label;
  std::string directory;          // where the change works; every file in it is part of the state
  std::string library;            // the library's path in it (its inode is kept across states)
  std::function<void()> prepare;  // the directory as before the change
  std::function<void()> change;   // the change, as a run makes it (may end the run)
  // The next run, once the state is laid out: opens the library (recovering
  // it) and says what is wrong with what it finds, or "" when it is sound.
  std::function<std::string()> recover_and_judge;
};

struct PowerCutTally {
  size_t operations = 0;  // recorded for the change
  size_t candidates = 0;  // states the operations allow
  size_t tried = 0;       // states laid out and judged
  size_t unsound_count = 0;
  std::vector<std::string> unsound;  // the first few states judged unsound, and why
};

// Runs `change`, builds its states and tries at most `most_states` of them
// (all prefixes first, then an even spread of the rest).
PowerCutTally try_power_cuts(const PowerCutChange& change, size_t most_states);

}  // namespace zelmor::test
