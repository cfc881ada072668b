// Reading who holds a lock from the system's own tables: the first process
// /proc/locks shows on the file (never a waiter, never this process), and
// its user's name, or its number when the user database does not know it.
#include "platform/files/lock_holder.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

// Device numbers stand in hex as major:minor, inodes in decimal. Four lines name inode 10956642:
// the waiter 600 (marked "->"), then 100, then 300 on device 103:0a, then 200, so the order of the
// table, the waiter mark and the device each decide an answer below.
constexpr std::string_view kLocks =
    "1: POSIX  ADVISORY  WRITE 700 fe:00:77 0 EOF\n"
    "2: FLOCK  ADVISORY  WRITE 500 fe:00:10956641 0 EOF\n"
    "2: -> FLOCK  ADVISORY  WRITE 600 fe:00:10956642 0 EOF\n"
    "3: FLOCK  ADVISORY  READ 100 fe:00:10956642 0 EOF\n"
    "4: FLOCK  ADVISORY  READ 0 fe:00:10956643 0 EOF\n"
    "5: FLOCK  ADVISORY  READ 300 103:0a:10956642 0 EOF\n"
    "6: FLOCK  ADVISORY  READ 200 fe:00:10956642 0 EOF\n"
    "7: OFDLCK ADVISORY  READ -1 fe:00:10956644 0 EOF";

TEST(LockHolder, TheFirstProcessHoldingTheFileOtherThanThisOne) {
  EXPECT_EQ(lock_holding_process(kLocks, 0xfe, 0, 10956641, 1), 500);
  EXPECT_EQ(lock_holding_process(kLocks, 0xfe, 0, 10956642, 1), 100)
      << "the waiter 600 holds nothing";
  // With 100 passed over, 300 comes next, but its lock lies on device 103:0a, so the search must
  // go on to 200.
  EXPECT_EQ(lock_holding_process(kLocks, 0xfe, 0, 10956642, 100), 200)
      << "this process is passed over";
  EXPECT_EQ(lock_holding_process(kLocks, 0x103, 0x0a, 10956642, 1), 300);
  EXPECT_EQ(lock_holding_process(kLocks, 0xfe, 0, 10956643, 1), std::nullopt) << "pid 0: elsewhere";
  EXPECT_EQ(lock_holding_process(kLocks, 0xfe, 0, 10956644, 1), std::nullopt) << "no pid at all";
  // 1095664 is the start of 10956641, so a match on leading digits would give 500 here.
  EXPECT_EQ(lock_holding_process(kLocks, 0xfe, 0, 1095664, 1), std::nullopt)
      << "inodes match whole";
  EXPECT_EQ(lock_holding_process(kLocks, 0xfe, 1, 10956641, 1), std::nullopt);
  EXPECT_EQ(lock_holding_process("", 0xfe, 0, 77, 1), std::nullopt);
}

TEST(LockHolder, UsersAreNamedByTheUserDatabaseElseByNumber) {
  // Two lines can give no name: "broken" has no colon, and the line of uid 1001 has an empty first
  // field. Neither may stop the search, since bob stands after both.
  constexpr std::string_view kPasswd =
      "root:x:0:0:root:/root:/bin/bash\n"
      "alice:x:1000:1000:Alice:/home/alice:/bin/bash\n"
      "broken\n"
      ":x:1001:1001::/:/bin/sh\n"
      "bob:x:10000:10000::/home/bob:/bin/sh";
  EXPECT_EQ(user_name(kPasswd, 0), "root");
  EXPECT_EQ(user_name(kPasswd, 1000), "alice");
  EXPECT_EQ(user_name(kPasswd, 10000), "bob");
  EXPECT_EQ(user_name(kPasswd, 100), "user 100") << "not a prefix of 1000 or 10000";
  EXPECT_EQ(user_name(kPasswd, 1001), "user 1001") << "an empty name names nobody";
  EXPECT_EQ(user_name("", 5), "user 5");
}

}  // namespace
}  // namespace zelmor
