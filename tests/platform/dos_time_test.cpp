// Packed DOS date and time: the bit layout, the local-time conversion and the
// clamping at both ends of the range. Runs in a fixed zone so results do not
// depend on the machine.
#include "platform/files/dos_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zelmor {
namespace {

class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    had_zone_ = old != nullptr;
    if (old) old_zone_ = old;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // an hour east, with summer time
    tzset();
  }
  void TearDown() override {
    if (had_zone_)
      setenv("TZ", old_zone_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_zone_ = false;
  std::string old_zone_;
};

TEST(PackedTime, BitLayout) {
  struct Case {
    DateTime dt;
    uint32_t packed;
  };
  const Case cases[] = {
      {{1980, 1, 1, 0, 0, 0}, 0x00210000u},
      {{2107, 12, 31, 23, 59, 58}, 0xFF9FBF7Du},
      {{1994, 7, 15, 13, 45, 30},
       (14u << 25) | (7u << 21) | (15u << 16) | (13u << 11) | (45u << 5) | 15u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(PackTime(c.dt)), c.packed) << c.dt.Year;
    EXPECT_EQ(UnpackTime(static_cast<int32_t>(c.packed)), c.dt) << c.dt.Year;
  }
}

TEST(PackedTime, OddSecondsLoseTheirLastBit) {
  const DateTime odd{2000, 2, 29, 12, 0, 59};
  EXPECT_EQ(UnpackTime(PackTime(odd)).Sec, 58);
}

TEST_F(ZoneTest, HostTimesAreLocal) {
  // 1994-07-15 11:45:30 UTC is 13:45:30 summer time in this zone.
  const std::time_t summer = 774272730;
  EXPECT_EQ(UnpackTime(dos_time_from_unix(summer)), (DateTime{1994, 7, 15, 13, 45, 30}));
  EXPECT_EQ(unix_from_dos_time(dos_time_from_unix(summer)), summer);
  // 2000-01-01 00:00:00 UTC is 01:00 in winter.
  EXPECT_EQ(UnpackTime(dos_time_from_unix(946684800)), (DateTime{2000, 1, 1, 1, 0, 0}));
}

TEST_F(ZoneTest, HostSecondsRoundDownToEven) {
  EXPECT_EQ(UnpackTime(dos_time_from_unix(946684801)).Sec, 0);
  EXPECT_EQ(unix_from_dos_time(dos_time_from_unix(946684801)), 946684800);
}

TEST_F(ZoneTest, InstantsOutsideTheRangeClamp) {
  struct Case {
    std::time_t t;
    uint32_t packed;
  };
  const Case cases[] = {
      {0, 0x00210000u},              // 1970
      {-100000000, 0x00210000u},     // before 1970
      {315529200 - 1, 0x00210000u},  // one second before 1980 local
      {4354819200, 0xFF9FBF7Du},     // 2108
      {253402300799, 0xFF9FBF7Du},   // 9999
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(dos_time_from_unix(c.t)), c.packed) << c.t;
  }
}

TEST_F(ZoneTest, MalformedFieldsStillNameARealInstant) {
  struct Case {
    int32_t packed;
    DateTime expected;
  };
  const Case cases[] = {
      {0, {1980, 1, 1, 0, 0, 0}},  // "no date"
      {PackTime({2001, 2, 31, 10, 0, 0}), {2001, 2, 28, 10, 0, 0}},
      {PackTime({2001, 13, 1, 25, 61, 62}), {2001, 12, 1, 23, 59, 58}},
  };
  for (const auto& c : cases) {
    const std::time_t t = unix_from_dos_time(c.packed);
    EXPECT_EQ(UnpackTime(dos_time_from_unix(t)), c.expected) << std::hex << c.packed;
  }
}

}  // namespace
}  // namespace zelmor
