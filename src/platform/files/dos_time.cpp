// Packed DOS time <-> host time. Host times are read and set in local time, as
// DOS clocks ran on local time. Out-of-range instants clamp to the ends of the
// packed range instead of wrapping, and malformed packed fields are brought
// into range so every packed value names one real instant.
#include "platform/files/dos_time.h"

#include <algorithm>

namespace zelmor {
namespace {

constexpr uint32_t kEarliest = 0x00210000u;  // 1980-01-01 00:00:00
constexpr uint32_t kLatest = 0xFF9FBF7Du;    // 2107-12-31 23:59:58

bool leap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

}  // namespace

DateTime UnpackTime(int32_t packed) {
  const auto p = static_cast<uint32_t>(packed);
  DateTime dt;
  dt.Sec = static_cast<uint16_t>((p & 0x1F) * 2);
  dt.Min = static_cast<uint16_t>((p >> 5) & 0x3F);
  dt.Hour = static_cast<uint16_t>((p >> 11) & 0x1F);
  dt.Day = static_cast<uint16_t>((p >> 16) & 0x1F);
  dt.Month = static_cast<uint16_t>((p >> 21) & 0x0F);
  dt.Year = static_cast<uint16_t>(((p >> 25) & 0x7F) + 1980);
  return dt;
}

int32_t PackTime(const DateTime& dt) {
  const uint32_t year = std::clamp<uint32_t>(dt.Year, 1980, 2107) - 1980;
  const uint32_t p = year << 25 | (dt.Month & 0x0Fu) << 21 | (dt.Day & 0x1Fu) << 16 |
                     (dt.Hour & 0x1Fu) << 11 | (dt.Min & 0x3Fu) << 5 | ((dt.Sec / 2u) & 0x1Fu);
  return static_cast<int32_t>(p);
}

int32_t dos_time_from_unix(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return static_cast<int32_t>(t < 0 ? kEarliest : kLatest);
  const long year = static_cast<long>(tm.tm_year) + 1900;
  if (year < 1980) return static_cast<int32_t>(kEarliest);
  if (year > 2107) return static_cast<int32_t>(kLatest);
  DateTime dt;
  dt.Year = static_cast<uint16_t>(year);
  dt.Month = static_cast<uint16_t>(tm.tm_mon + 1);
  dt.Day = static_cast<uint16_t>(tm.tm_mday);
  dt.Hour = static_cast<uint16_t>(tm.tm_hour);
  dt.Min = static_cast<uint16_t>(tm.tm_min);
  dt.Sec = static_cast<uint16_t>(std::min(tm.tm_sec, 59));  // a leap second keeps its minute
  return PackTime(dt);
}

std::time_t unix_from_dos_time(int32_t packed) {
  const DateTime dt = UnpackTime(packed);
  std::tm tm{};
  tm.tm_year = dt.Year - 1900;
  tm.tm_mon = std::clamp<int>(dt.Month, 1, 12) - 1;
  tm.tm_mday = std::clamp<int>(dt.Day, 1, days_in_month(dt.Year, tm.tm_mon + 1));
  tm.tm_hour = std::min<int>(dt.Hour, 23);
  tm.tm_min = std::min<int>(dt.Min, 59);
  tm.tm_sec = std::min<int>(dt.Sec, 58);
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace zelmor
