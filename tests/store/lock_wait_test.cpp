// Waiting for another run's lock as the user sees it: silent for a moment,
// then the notice on the bottom row (standard error on a teletype), the wait
// going on by itself, and Escape ending the run cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
    ASSERT_EQ(other_run.acquire(path, FileLock::Mode::Exclusive), 0);
  }
  std::string bottom_row_shown(size_t i) const { return screen_text(terminal.screens.at(i), 25); }
};

TEST_F(LockWaitAtConsoleTest, SaysItWaitsAndGoesOnWhenTheLockIsFree) {
  console.GotoXY(1, 25);
  console.Write("under the notice");
  std::thread releaser([&] {
    std::this_thread::sleep_for(900ms);
    other_run.release();
  });
  Container container(path, static_cast<int64_t>(image.size()));
  const auto started = std::chrono::steady_clock::now();
  {
    LockWaitAtConsole wait(console);
    EXPECT_FALSE(test::end_code([&] { container.read(wait.policy()); }));
    EXPECT_TRUE(wait.noticed());
  }
  releaser.join();
  EXPECT_GE(std::chrono::steady_clock::now() - started, 900ms);
  ASSERT_FALSE(terminal.screens.empty());
  EXPECT_EQ(bottom_row_shown(0).substr(0, std::string(kWaitingNotice).size()), kWaitingNotice);
  EXPECT_EQ(screen_text(console.total_screen(), 25).substr(0, 16), "under the notice")
      << "the row is put back once the lock has come";
}

TEST_F(LockWaitAtConsoleTest, NoNoticeForAShortWait) {
  std::thread releaser([&] {
    std::this_thread::sleep_for(100ms);
    other_run.release();
  });
  Container container(path, static_cast<int64_t>(image.size()));
  LockWaitAtConsole wait(console);
  container.read(wait.policy());
  releaser.join();
  EXPECT_FALSE(wait.noticed());
  EXPECT_TRUE(terminal.screens.empty());
}

TEST_F(LockWaitAtConsoleTest, EscapeWhileWaitingEndsTheRunWithoutAReport) {
  terminal.type({keys::kEscape});
  Container container(path, static_cast<int64_t>(image.size()));
  LockWaitAtConsole wait(console);
  EXPECT_EQ(test::end_code([&] { container.read(wait.policy()); }), 0);
  EXPECT_TRUE(wait.noticed());
  EXPECT_EQ(terminal.keys_left(), 0u);
}

TEST_F(LockWaitAtConsoleTest, OtherKeysDoNotEndTheWait) {
  terminal.type({'x', 'y'});
  std::thread releaser([&] {
    std::this_thread::sleep_for(800ms);
    other_run.release();
  });
  Container container(path, static_cast<int64_t>(image.size()));
  LockWaitAtConsole wait(console);
  EXPECT_FALSE(test::end_code([&] { container.read(wait.policy()); }));
  releaser.join();
}

TEST_F(LockWaitAtConsoleTest, KeysTypedBeforeTheNoticeAreLeftForTheScreen) {
  terminal.type({keys::kEscape});
  std::thread releaser([&] {
    std::this_thread::sleep_for(200ms);
    other_run.release();
  });
  Container container(path, static_cast<int64_t>(image.size()));
  LockWaitAtConsole wait(console);
  EXPECT_FALSE(test::end_code([&] { container.read(wait.policy()); }));
  releaser.join();
  EXPECT_EQ(terminal.keys_left(), 1u);
}

}  // namespace
}  // namespace zelmor
