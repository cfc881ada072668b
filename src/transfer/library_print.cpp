// The listing's date is the DOS packed time of the entry as stored, in ISO
// 8601 when it is a real date and time; any other packed value (month 15,
// hour 31, the all-zero time of an entry that never had one) is listed as
// invalid:0x followed by its eight hexadecimal digits, so a script never
// takes it for a date. Names and descriptions are stored in code page 437
// and listed in UTF-8 as shown_text shows them: in columns with their
// controls in caret notation, as every other line a person reads; in tabs
// with every byte as its own glyph, so a script can tell any two apart.
// Real names are the host's bytes (UTF-8 as a rule) and are listed as such.
#include "transfer/library_print.h"

#include <algorithm>
#include <cstdio>

#include "platform/ascii.h"
#include "platform/console/cp437.h"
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

void append_hex_escape(std::string& out, uint8_t byte) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

bool shows_alone(char32_t ch) {
  return ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0) &&
         !is_hiding_format(ch, ShownAs::kName);
}

// What the column layout shows after the date: the real name, and a
// description the user typed; a text without a real name, its description.
std::string names_for_reading(const Entry& entry) {
  const std::string description =
      shown_text(without_trailing_blanks(entry.description.str()), ShownCharset::kCp437);
  if (!longname::real_name_tells_more(entry)) return description;
  std::string shown = shown_text(entry.real_name, ShownCharset::kUtf8);
  if (!longname::description_from_real_name(entry)) shown += "  " + description;
  return shown;
}

}  // namespace

std::string tsv_escaped(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    const cp437::Utf8Char next = cp437::decode_utf8(bytes);
    const size_t length = next.status == cp437::Utf8Char::Status::kOk ? next.length : 1;
    const char c = bytes.front();
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (next.status == cp437::Utf8Char::Status::kOk && shows_alone(next.ch)) {
      out += bytes.substr(0, length);
    } else {
      for (const char b : bytes.substr(0, length)) append_hex_escape(out, static_cast<uint8_t>(b));
    }
    bytes.remove_prefix(length);
  }
  return out;
}

std::string list_line(int k, const Entry& entry, ListLayout layout) {
  // The tab layout is a script's: each byte its own glyph, so it maps back.
  const ShownCharset charset =
      layout == ListLayout::kTabs ? ShownCharset::kCp437Glyphs : ShownCharset::kCp437;
  const std::string name = shown_text(without_trailing_blanks(entry.name.str()), charset);
  const std::string when = iso_date_time(entry.time);
  if (layout == ListLayout::kTabs) {
    const std::string description =
        shown_text(without_trailing_blanks(entry.description.str()), charset);
    const std::string checksum = entry.checksum ? checksum_hex(*entry.checksum) : std::string();
    return std::to_string(k) + '\t' + name + '\t' + std::to_string(entry.size) + '\t' + when +
           '\t' + description + '\t' + tsv_escaped(entry.real_name) + '\t' + checksum + '\n';
  }
  char fields[96];
  std::snprintf(fields, sizeof fields, "%3d  %-12s %10d  %s", k, name.c_str(), entry.size,
                when.c_str());
  std::string line = fields;
  if (const std::string names = names_for_reading(entry); !names.empty()) line += "  " + names;
  return line + '\n';
}

std::string space_line(const EntryList& entries, TextArea area) {
  const int16_t count = entries.count();
  const int64_t free = entries.free_bytes(area);
  return std::to_string(count) + (count == 1 ? " text, " : " texts, ") +
         std::to_string(entries.bytes_in_use(area)) + " bytes in use, " + std::to_string(free) +
         " bytes free" + (free > 0 ? " (zelmor --compact gives them back)" : "") + "\n";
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
