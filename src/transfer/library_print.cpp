// The listing's date is the DOS packed time of the entry as stored, in ISO
// 8601 when it is a real date and time; any other packed value (month 15,
// hour 31, the all-zero time of an entry that never had one) is listed as
// invalid:0x followed by its eight hexadecimal digits, so a script never
// takes it for a date. Names and descriptions are stored in code page 437
// and listed in UTF-8 as shown_text shows them: in columns with their
// controls in caret notation, as every other line a person reads; in tabs
// with every byte as its own glyph, so a script can tell any two apart.
#include "transfer/library_print.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/ascii.h"
#include "platform/console/shown_text.h"
#include "platform/files/dos_file.h"
#include "platform/files/dos_time.h"
#include "platform/files/io_result.h"
#include "transfer/long_name.h"

namespace zelmor {
namespace {

std::string without_trailing_blanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool leap(unsigned year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool valid(const DateTime& dt) {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (dt.Month < 1 || dt.Month > 12 || dt.Day < 1) return false;
  const unsigned days = kDays[dt.Month - 1] + (dt.Month == 2 && leap(dt.Year) ? 1 : 0);
  return dt.Day <= days && dt.Hour < 24 && dt.Min < 60 && dt.Sec < 60;
}

std::string iso_date_time(int32_t packed) {
  const DateTime dt = UnpackTime(packed);
  char text[48];
  if (!valid(dt)) {
    std::snprintf(text, sizeof text, "invalid:0x%08X", static_cast<unsigned>(packed));
    return text;
  }
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", unsigned{dt.Year},
                unsigned{dt.Month}, unsigned{dt.Day}, unsigned{dt.Hour}, unsigned{dt.Min},
                unsigned{dt.Sec});
  return text;
}

// The number a --cat argument spells, or 0 when it is no plain number.
int number_of(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  return number;
}

}  // namespace

std::string list_line(int k, const Entry& entry, ListLayout layout) {
  // The tab layout is a script's: each byte its own glyph, so it maps back.
  const ShownCharset charset =
      layout == ListLayout::kTabs ? ShownCharset::kCp437Glyphs : ShownCharset::kCp437;
  const std::string name = shown_text(without_trailing_blanks(entry.name.str()), charset);
  const std::string description =
      shown_text(without_trailing_blanks(entry.description.str()), charset);
  const std::string when = iso_date_time(entry.time);
  if (layout == ListLayout::kTabs) {
    return std::to_string(k) + '\t' + name + '\t' + std::to_string(entry.size) + '\t' + when +
           '\t' + description + '\n';
  }
  char fields[96];
  std::snprintf(fields, sizeof fields, "%3d  %-12s %10d  %s", k, name.c_str(), entry.size,
                when.c_str());
  std::string line = fields;
  if (!description.empty()) line += "  " + description;
  return line + '\n';
}

std::string space_line(const EntryList& entries, TextArea area) {
  const int16_t count = entries.count();
  const int64_t free = entries.free_bytes(area);
  return std::to_string(count) + (count == 1 ? " text, " : " texts, ") +
         std::to_string(entries.bytes_in_use(area)) + " bytes in use, " + std::to_string(free) +
         " bytes free" + (free > 0 ? " (zelmor --compact gives them back)" : "") + "\n";
}

int find_entry(const EntryList& entries, std::string_view name_or_number) {
  const int number = number_of(name_or_number);
  if (number >= 1 && number <= entries.count()) return number;
  const std::string wanted = ascii::lower(without_trailing_blanks(std::string(name_or_number)));
  for (int k = 1; k <= entries.count(); ++k) {
    if (ascii::lower(without_trailing_blanks(entries[k].name.str())) == wanted) return k;
  }
  // Only where no stored name matched: a long name never hides a stored one.
  for (int k = 1; k <= entries.count(); ++k) {
    const std::optional<std::string> long_name = longname::restored_name(entries[k]);
    if (long_name && ascii::lower(*long_name) == wanted) return k;
  }
  return 0;
}

PrintResult print_entry(const LibraryReader& library, int k, CopyBuffer& buffer,
                        const ByteSink& sink) {
  DosFile container;
  if (library.open_entry(k, container) != io::kOk) return PrintResult::kReadFailed;
  int64_t left = library.entry_span(k).size;
  PrintResult result = PrintResult::kDone;
  while (left > 0 && result == PrintResult::kDone) {
    const auto want = static_cast<uint32_t>(std::min<int64_t>(kBlockSize, left));
    if (container.BlockRead(buffer.data(), want) != io::kOk) {
      result = PrintResult::kReadFailed;
    } else if (!sink(std::span<const uint8_t>(buffer.data(), want))) {
      result = PrintResult::kWriteFailed;
    }
    left -= want;
  }
  container.CloseUnwritten();  // only read: every byte already reached the sink
  return result;
}

}  // namespace zelmor
