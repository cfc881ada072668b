// DOS packed date and time: bits 0-4 seconds / 2, 5-10 minutes, 11-15 hours,
// 16-20 day, 21-24 month, 25-31 year - 1980. Host times are local time,
// clamped to 1980-01-01 00:00:00 .. 2107-12-31 23:59:58.
#pragma once

#include <cstdint>
#include <ctime>

namespace zelmor {

struct DateTime {
  uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0;
  bool operator==(const DateTime&) const = default;
};

DateTime UnpackTime(int32_t packed);
int32_t PackTime(const DateTime& dt);

int32_t dos_time_from_unix(std::time_t t);
std::time_t unix_from_dos_time(int32_t packed);

}  // namespace zelmor
