// The disk is modelled as files by identity (bytes and mode) and names that
// point at them; an operation changes one or the other, a sync changes
// nothing but makes earlier operations on its file or directory certain.
// A state is a cut (how many operations were issued), the operations left
// out of it, and at most one write torn.
#include "support/power_cuts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "platform/process/fault.h"

namespace zelmor::test {
namespace {

namespace fs = std::filesystem;
using fault::Change;
using fault::FileKey;
using fault::Recorded;

constexpr int64_t kSector = 512;
constexpr size_t kNone = static_cast<size_t>(-1);
constexpr size_t kUnsoundTold = 5;

struct SimFile {
  Bytes bytes;
  unsigned mode = 0600;
};

// A file as the model knows it: the system may give a new file the inode
// of one removed earlier in the change, so each create starts a generation
// of its own (0: a file that was there before).
struct SimKey {
  FileKey key;
  size_t generation = 0;
  auto operator<=>(const SimKey&) const = default;
};

struct Disk {
  std::map<SimKey, SimFile> files;
  std::map<std::string, SimKey> names;  // absolute paths of regular files
};

// The operations as recorded, with the generation of the files they name.
struct Op {
  Recorded done;
  SimKey file;
  SimKey source;
};

FileKey key_of(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::string parent_of(const std::string& path) {
  return path.substr(0, std::max<size_t>(path.rfind('/'), 1));
}

bool under(const std::string& path, const std::string& directory) {
  return path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
         path[directory.size()] == '/';
}

Disk snapshot(const std::string& directory) {
  Disk disk;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    struct stat st {};
    if (lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const SimKey key{key_of(st), 0};
    disk.names[entry.path().string()] = key;
    disk.files[key] = {read_bytes(entry.path().string()),
                       static_cast<unsigned>(st.st_mode & 07777)};
  }
  return disk;
}

bool is_sync(const Recorded& op) {
  return op.change == Change::kSyncData || op.change == Change::kSyncFile ||
         op.change == Change::kSyncDirectory;
}

bool is_write(const Recorded& op) {
  return op.change == Change::kWrite || op.change == Change::kCopy;
}

// The directories whose sync makes a name operation certain.
std::vector<std::string> directories_of(const Recorded& op) {
  switch (op.change) {
    case Change::kCreate:
    case Change::kUnlink:
      return {parent_of(op.path)};
    case Change::kLink:
      return {parent_of(op.to)};
    case Change::kRename:
      return {parent_of(op.path), parent_of(op.to)};
    default:
      return {};
  }
}

// Whether a later operation before the cut makes `ops[i]` certain to be on
// the disk.
bool certain(const std::vector<Recorded>& ops, size_t i, size_t cut) {
  const Recorded& op = ops[i];
  if (is_sync(op)) return true;
  const std::vector<std::string> directories = directories_of(op);
  std::set<std::string> pending(directories.begin(), directories.end());
  for (size_t j = i + 1; j < cut; ++j) {
    const Recorded& later = ops[j];
    if (!pending.empty()) {
      if (later.change == Change::kSyncDirectory) pending.erase(later.path);
      if (pending.empty()) return true;
      continue;
    }
    if (later.file != op.file) continue;
    if (later.change == Change::kSyncFile) return true;
    if (later.change == Change::kSyncData && op.change != Change::kChangeMode) return true;
  }
  return false;
}

void put_bytes(Bytes& into, int64_t at, const uint8_t* from, int64_t count) {
  if (count <= 0) return;
  const auto end = static_cast<size_t>(at + count);
  if (into.size() < end) into.resize(end, 0);
  std::copy(from, from + count, into.begin() + at);
}

// Applies one operation; a torn write keeps only its bytes before `tear_at`.
void apply(Disk& disk, const Op& step, int64_t tear_at, const std::string& directory) {
  const Recorded& op = step.done;
  const auto named = [&](const std::string& path) { return under(path, directory); };
  switch (op.change) {
    case Change::kCreate:
      disk.files[step.file] = {{}, op.mode};
      if (named(op.path)) disk.names[op.path] = step.file;
      break;
    case Change::kWrite: {
      const int64_t count = tear_at >= 0 ? tear_at - op.offset : op.length;
      put_bytes(disk.files[step.file].bytes, op.offset, op.bytes.data(), count);
      break;
    }
    case Change::kCopy: {
      auto source = disk.files.find(step.source);
      if (source == disk.files.end()) {
        ADD_FAILURE() << "a copy from a file the state does not hold";
        break;
      }
      const Bytes from = source->second.bytes;
      const int64_t available =
          std::max<int64_t>(0, static_cast<int64_t>(from.size()) - op.source_offset);
      int64_t count = std::min(op.length, available);
      if (tear_at >= 0) count = std::min(count, tear_at - op.offset);
      put_bytes(disk.files[step.file].bytes, op.offset, from.data() + op.source_offset, count);
      break;
    }
    case Change::kTruncate:
      disk.files[step.file].bytes.resize(static_cast<size_t>(op.offset), 0);
      break;
    case Change::kRename: {
      const auto from = disk.names.find(op.path);
      if (from == disk.names.end()) break;
      const SimKey moved = from->second;
      disk.names.erase(from);
      if (named(op.to)) disk.names[op.to] = moved;
      break;
    }
    case Change::kLink:
      if (named(op.to)) disk.names[op.to] = step.file;
      break;
    case Change::kUnlink:
      disk.names.erase(op.path);
      break;
    case Change::kChangeMode:
      disk.files[step.file].mode = op.mode;
      break;
    default:
      break;  // a reservation shows nowhere; a sync changes nothing
  }
}

// Where a write may be torn: after its first sector, at its middle sector,
// before its last; none for a write within one sector.
std::vector<int64_t> tears_of(const Recorded& op) {
  const int64_t end = op.offset + op.length;
  const int64_t first_end = (op.offset / kSector + 1) * kSector;
  const int64_t last_start = ((end - 1) / kSector) * kSector;
  std::vector<int64_t> at;
  for (const int64_t cut :
       {first_end, ((op.offset + op.length / 2) / kSector) * kSector, last_start}) {
    if (cut > op.offset && cut < end && std::find(at.begin(), at.end(), cut) == at.end()) {
      at.push_back(cut);
    }
  }
  return at;
}

struct State {
  size_t cut = 0;
  std::vector<size_t> lost;
  size_t torn = kNone;
  int64_t tear_at = -1;
};

std::string describe(const State& state, const std::vector<Recorded>& ops) {
  static const char* const kNames[] = {"create",   "write",     "copy",  "reserve",
                                       "truncate", "rename",    "link",  "unlink",
                                       "mode",     "fdatasync", "fsync", "directory sync"};
  std::string text = "cut after " + std::to_string(state.cut) + " of " + std::to_string(ops.size());
  for (const size_t i : state.lost) {
    text += "; lost #" + std::to_string(i + 1) + " " + kNames[static_cast<int>(ops[i].change)];
  }
  if (state.torn != kNone) {
    text += "; #" + std::to_string(state.torn + 1) + " torn at " + std::to_string(state.tear_at);
  }
  return text;
}

// Every state the operations allow: the prefixes first (`prefixes` of them).
std::vector<State> states_of(const std::vector<Recorded>& ops, size_t& prefix_count) {
  std::vector<State> prefixes, others;
  for (size_t cut = 0; cut <= ops.size(); ++cut) {
    if (cut > 0 && is_sync(ops[cut - 1])) continue;  // the same states as the cut before it
    prefixes.push_back({cut, {}, kNone, -1});
    std::vector<size_t> open;
    for (size_t i = 0; i < cut; ++i) {
      if (!certain(ops, i, cut)) open.push_back(i);
    }
    for (size_t a = 0; a < open.size(); ++a) {
      others.push_back({cut, {open[a]}, kNone, -1});
      for (size_t b = a + 1; b < open.size(); ++b)
        others.push_back({cut, {open[a], open[b]}, kNone, -1});
      if (!is_write(ops[open[a]])) continue;
      for (const int64_t at : tears_of(ops[open[a]])) others.push_back({cut, {}, open[a], at});
    }
  }
  prefix_count = prefixes.size();
  prefixes.insert(prefixes.end(), others.begin(), others.end());
  return prefixes;
}

// At most `most` of `all`, the first `keep_first` (the prefixes) before an
// even spread of the rest.
std::vector<State> spread(const std::vector<State>& all, size_t keep_first, size_t most) {
  if (all.size() <= most) return all;
  std::vector<State> chosen;
  const size_t first = std::min(keep_first, most / 2);
  for (size_t i = 0; i < first; ++i) chosen.push_back(all[i * keep_first / first]);
  const size_t rest = all.size() - keep_first, room = most - first;
  for (size_t i = 0; i < room && rest > 0; ++i) chosen.push_back(all[keep_first + i * rest / room]);
  return chosen;
}

Disk state_disk(const Disk& before, const std::vector<Op>& ops, const State& state,
                const std::string& directory) {
  Disk disk = before;
  for (size_t i = 0; i < state.cut; ++i) {
    if (std::find(state.lost.begin(), state.lost.end(), i) != state.lost.end()) continue;
    apply(disk, ops[i], i == state.torn ? state.tear_at : -1, directory);
  }
  return disk;
}

void write_file(const std::string& path, const SimFile& file) {
  fs::create_directories(parent_of(path));
  write_bytes(path, file.bytes);
  chmod(path.c_str(), file.mode);
}

// Lays the state out in the directory. The library's own inode (the one
// its journal names) is kept aside while the directory is emptied, then
// written with the state's bytes and put back under its name.
class Layout {
 public:
  Layout(std::string directory, SimKey library)
      : directory_(std::move(directory)), library_(library), kept_(directory_ + ".kept-library") {}
  ~Layout() { unlink(kept_.c_str()); }

  void lay_out(const Disk& disk) {
    for (const auto& entry : fs::directory_iterator(directory_)) {
      struct stat st {};
      if (lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          key_of(st) == library_.key) {
        rename(entry.path().c_str(), kept_.c_str());
      } else {
        fs::remove_all(entry.path());
      }
    }
    std::map<SimKey, std::string> placed;
    for (const auto& [name, key] : disk.names) {
      const SimFile& file = disk.files.at(key);
      if (const auto at = placed.find(key); at != placed.end()) {
        if (link(at->second.c_str(), name.c_str()) != 0) ADD_FAILURE() << "link " << name;
      } else if (key == library_ && access(kept_.c_str(), F_OK) == 0) {
        write_file(kept_, file);
        fs::create_directories(parent_of(name));
        rename(kept_.c_str(), name.c_str());
      } else {
        write_file(name, file);
      }
      placed[key] = name;
    }
  }

 private:
  std::string directory_;
  SimKey library_;
  std::string kept_;
};

FileKey key_at(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? key_of(st) : FileKey{};
}

}  // namespace

PowerCutTally try_power_cuts(const PowerCutChange& change, size_t most_states) {
  PowerCutTally tally;
  fault::reset();
  change.prepare();
  const Disk before = snapshot(change.directory);
  const SimKey library{key_at(change.library), 0};
  std::vector<Recorded> recorded;
  fault::set_recorder([&recorded](const Recorded& op) { recorded.push_back(op); });
  change.change();
  fault::reset();
  tally.operations = recorded.size();
  std::vector<Op> ops;
  std::map<FileKey, size_t> generation;
  for (size_t i = 0; i < recorded.size(); ++i) {
    const Recorded& op = recorded[i];
    if (op.change == Change::kCreate) generation[op.file] = i + 1;
    ops.push_back({op, {op.file, generation[op.file]}, {op.source, generation[op.source]}});
  }

  size_t prefixes = 0;
  const std::vector<State> all = states_of(recorded, prefixes);
  tally.candidates = all.size();
  Layout layout(change.directory, library);
  for (const State& state : spread(all, prefixes, most_states)) {
    layout.lay_out(state_disk(before, ops, state, change.directory));
    fault::reset();
    const std::string wrong = change.recover_and_judge();
    ++tally.tried;
    if (wrong.empty()) continue;
    ++tally.unsound_count;
    if (tally.unsound.size() < kUnsoundTold)
      tally.unsound.push_back(describe(state, recorded) + ": " + wrong);
  }
  fault::reset();
  return tally;
}

}  // namespace zelmor::test
