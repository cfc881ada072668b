// The reading-state file; see reading_state_file.h. It is small (1000
// lines of at most 80 bytes), so it is read whole and written whole.
#include "platform/files/reading_state_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/files/disk_sync.h"
#include "platform/files/host_file.h"

namespace zelmor::reading_state_file {
namespace {

constexpr const char* kFileName = "reading-state";
// The longest line keep() writes is 32 + 1 + 19 + 1 + 16 + 1 = 70 bytes, so 1000 lines need 70000.
// Raising kMostTexts past about 3700 would need a larger bound here.
constexpr size_t kMostBytes = 256 * 1024;
constexpr size_t kChecksumDigits = 32;

// An empty result means there is no place to keep anything; path() and keep() both test for it
// before building a file name.
std::string directory() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/zelmor";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.local/state/zelmor";
}

// Capitals are refused because checksums are compared as text: a line stored with "AB" would never
// match a search for "ab".
bool hex_digits(std::string_view text) {
  return text.size() == kChecksumDigits &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Tabs and newlines are not in the set, so a word that passes cannot break the line format when
// keep() writes it.
bool encoding_word(std::string_view text) {
  return !text.empty() && text.size() <= 16 &&
         text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string_view::npos;
}

struct Line {
  std::string checksum;
  Reading reading;
};

std::optional<Line> parsed(std::string_view line) {
  const size_t first = line.find('\t');
  // Without a first tab, npos is carried on, so one test covers both missing tabs. A third tab
  // stays in the encoding, where encoding_word refuses it.
  const size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  Line out{std::string(line.substr(0, first)), {0, std::string(line.substr(second + 1))}};
  const std::string_view offset = line.substr(first + 1, second - first - 1);
  const auto [end, error] =
      std::from_chars(offset.data(), offset.data() + offset.size(), out.reading.offset);
  // The end must be reached as well, or "12x" would pass as 12; an empty or overflowing number is
  // caught by the error code.
  if (error != std::errc() || end != offset.data() + offset.size() || out.reading.offset < 0 ||
      !hex_digits(out.checksum) || !encoding_word(out.reading.encoding)) {
    return std::nullopt;
  }
  return out;
}

// The directory, made 0700 where missing (its parents too, as XDG asks);
// false unless it is the user's own and nobody else may write it.
bool usable(const std::string& dir) {
  // The search starts at 1 to skip the root slash; each later slash ends one parent, so /a/b/c
  // makes /a, then /a/b, and the last part is made after the loop.
  for (size_t at = dir.find('/', 1); at != std::string::npos; at = dir.find('/', at + 1)) {
    if (::mkdir(dir.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat facts {};
  // EEXIST above may also mean a plain file or a link. lstat looks at the name itself, so a link
  // in the last place is refused even if it leads to a directory.
  if (::lstat(dir.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode)) return false;
  // 022 is write permission for group and others: mode 0755 passes, 0775 does not.
  return facts.st_uid == host::running_user() && (facts.st_mode & 022) == 0;
}

std::vector<Line> lines_in(const std::string& file) {
  std::vector<uint8_t> bytes;
  host::FileFacts facts;
  if (host::read_own_file(file, kMostBytes, bytes, facts) != 0 || !facts.regular ||
      facts.uid != host::running_user()) {
    return {};
  }
  std::vector<Line> lines;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // A malformed line is skipped alone and the rest still count.
    if (std::optional<Line> line = parsed(text.substr(start, end - start))) {
      lines.push_back(std::move(*line));
    }
    start = end + 1;
  }
  return lines;
}

// Written beside the file under a fresh name, then renamed over it.
void replace_with(const std::string& dir, const std::string& text) {
  host::HostFile fresh;
  std::string written;
  if (fresh.create_unique(dir + "/." + kFileName + ".", 0600, written) != 0) return;
  int error = fresh.write_all(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // Synced before the rename, so that the name does not come to stand for data the disk may not
  // hold yet.
  if (error == 0 && disk_sync::wanted()) error = fresh.sync();
  // The file is closed whatever happened before, but a close error counts only when no earlier one
  // is held.
  if (const int closed = fresh.close(); error == 0) error = closed;
  const std::string file = dir + "/" + kFileName;
  // Until this rename succeeds the old file stays as it was, so a failed write loses only the new
  // reading.
  if (error != 0 || std::rename(written.c_str(), file.c_str()) != 0) {
    static_cast<void>(host::remove_file(written));  // ours, and nothing is said of a failure
  }
}

}  // namespace

std::string path() {
  const std::string dir = directory();
  return dir.empty() ? dir : dir + "/" + kFileName;
}

std::optional<Reading> find(std::string_view checksum_hex) {
  const std::string file = path();
  if (file.empty()) return std::nullopt;
  std::optional<Reading> found;
  for (Line& line : lines_in(file)) {
    // The loop runs on after a match, so with duplicate checksums the last line, the newest, wins.
    if (line.checksum == checksum_hex) found = std::move(line.reading);
  }
  return found;
}

void keep(std::string_view checksum_hex, const Reading& reading) {
  const std::string dir = directory();
  // usable() comes last because it creates directories; a refused checksum, encoding or offset
  // leaves the disk untouched.
  if (dir.empty() || !hex_digits(checksum_hex) || !encoding_word(reading.encoding) ||
      reading.offset < 0 || !usable(dir)) {
    return;
  }
  std::vector<Line> lines = lines_in(dir + "/" + kFileName);
  // Removing the old line before adding the new one keeps one line per text and moves it to the
  // end, which makes file order the order of last reading.
  std::erase_if(lines, [&](const Line& line) { return line.checksum == checksum_hex; });
  lines.push_back({std::string(checksum_hex), reading});
  // With 1001 lines first is 1, so the one at the front, read longest ago, is left out.
  const size_t first = lines.size() > kMostTexts ? lines.size() - kMostTexts : 0;
  std::string text;
  for (size_t i = first; i < lines.size(); ++i) {
    text += lines[i].checksum + '\t' + std::to_string(lines[i].reading.offset) + '\t' +
            lines[i].reading.encoding + '\n';
  }
  replace_with(dir, text);
}

}  // namespace zelmor::reading_state_file
