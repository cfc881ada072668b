// Waiting for another run's lock as the user sees it: silent for a moment,
// then the notice on the bottom row (standard error on a teletype), the wait
// going on by itself, and Escape ending the run cleanly. The other run lets
// go at a chosen event of the wait (a poll, the notice), never after a sleep,
// and the notice's delay is set per test, so no outcome rests on the clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/console/backend_headless.h"
#include "platform/console/console.h"
#include "store/container.h"
#include "store/lock_wait_at_console.h"
#include "support/container_builder.h"
#include "support/ends_run.h"
#include "support/recording_terminal.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using namespace std::chrono_literals;

class LockWaitAtConsoleTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::Bytes image = test::fake_image(2000);
  std::string path = dir.file("lib");
  test::RecordingTerminal terminal;
  Console console{terminal};
  FileLock other_run;  // another run's lock, on a descriptor of its own

  void SetUp() override {
    test::write_bytes(path, test::build_container(image, {}).bytes);
    ASSERT_EQ(other_run.acquire(path, FileLock::Mode::kExclusive), 0);
  }
  std::string bottom_row_shown(size_t i) const { return screen_text(terminal.screens.at(i), 25); }

  // The run's wait on the console, its notice due after `notice_after`.
  LockWait console_wait(std::chrono::milliseconds notice_after) {
    LockWait policy = lock_wait_at_console(console);
    policy.notice_after = notice_after;
    policy.on_long_wait = [this, show = policy.on_long_wait](const HeldBy& holder) {
      show(holder);
      noticed = true;
    };
    return policy;
  }
  bool noticed = false;
};

TEST_F(LockWaitAtConsoleTest, SaysItWaitsAndGoesOnWhenTheLockIsFree) {
  console.GotoXY(1, 25);
  console.Write("under the notice");
  Container container(path, static_cast<int64_t>(image.size()));
  std::vector<std::string> events;
  LockWait policy = console_wait(1ms);
  policy.on_long_wait = [&, show = policy.on_long_wait](const HeldBy& holder) {
    show(holder);
    events.push_back(noticed ? "notice shown" : "no notice");
    other_run.release();
    events.push_back("released");
  };
  container.set_lock_wait(policy);
  EXPECT_FALSE(test::end_code([&] { container.read_or_end_run(); }));
  events.push_back("read ended");
  EXPECT_EQ(events, (std::vector<std::string>{"notice shown", "released", "read ended"}));
  ASSERT_FALSE(terminal.screens.empty());
  EXPECT_EQ(bottom_row_shown(0).substr(0, std::string(kWaitingNotice).size()), kWaitingNotice);
  EXPECT_EQ(screen_text(console.total_screen(), 25).substr(0, 16), "under the notice")
      << "the row is put back once the lock has come";
}

// The other run lets go at the third poll, long before the notice is due.
TEST_F(LockWaitAtConsoleTest, NoNoticeForAShortWait) {
  Container container(path, static_cast<int64_t>(image.size()));
  LockWait policy = console_wait(1h);
  int polls = 0;
  policy.should_give_up = [&, keys_end_it = policy.should_give_up] {
    if (++polls == 3) other_run.release();
    return keys_end_it();
  };
  container.set_lock_wait(policy);
  container.read_or_end_run();
  EXPECT_EQ(polls, 3);
  EXPECT_FALSE(noticed);
  EXPECT_TRUE(terminal.screens.empty());
}

TEST_F(LockWaitAtConsoleTest, EscapeWhileWaitingEndsTheRunWithoutAReport) {
  terminal.type({keys::kEscape});
  Container container(path, static_cast<int64_t>(image.size()));
  LockWait policy = console_wait(1ms);
  container.set_lock_wait(policy);
  EXPECT_EQ(test::end_code([&] { container.read_or_end_run(); }), 0);
  EXPECT_TRUE(noticed);
  EXPECT_EQ(terminal.keys_left(), 0u);
}

// The keys are read at the polls after the notice; the other run lets go
// only once they are all read, so the wait has outlived them.
TEST_F(LockWaitAtConsoleTest, OtherKeysDoNotEndTheWait) {
  terminal.type({'x', 'y'});
  Container container(path, static_cast<int64_t>(image.size()));
  LockWait policy = console_wait(1ms);
  bool released_after_the_keys = false;
  policy.should_give_up = [&, keys_end_it = policy.should_give_up] {
    const bool give_up = keys_end_it();
    if (noticed && terminal.keys_left() == 0 && !released_after_the_keys) {
      other_run.release();
      released_after_the_keys = true;
    }
    return give_up;
  };
  container.set_lock_wait(policy);
  EXPECT_FALSE(test::end_code([&] { container.read_or_end_run(); }));
  EXPECT_TRUE(released_after_the_keys);
}

// Escape typed at once; the other run lets go at the first poll, before the
// notice is due.
TEST_F(LockWaitAtConsoleTest, KeysTypedBeforeTheNoticeAreLeftForTheScreen) {
  terminal.type({keys::kEscape});
  Container container(path, static_cast<int64_t>(image.size()));
  LockWait policy = console_wait(1h);
  policy.should_give_up = [&, keys_end_it = policy.should_give_up] {
    other_run.release();
    return keys_end_it();
  };
  container.set_lock_wait(policy);
  EXPECT_FALSE(test::end_code([&] { container.read_or_end_run(); }));
  EXPECT_FALSE(noticed);
  EXPECT_EQ(terminal.keys_left(), 1u);
}

}  // namespace
}  // namespace zelmor
