// Signals end the run at the next check, never inside a hold and never while
// the run is already ending; the handler leaves blocking reads interruptible.
#include "platform/process/signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "platform/files/dos_file.h"
#include "platform/process/run_end.h"
#include "support/ends_run.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

class SignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Whatever the test runner ignores, these tests want the handler itself.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
    signals::install();
  }
  void TearDown() override {
    test::end_code([] { signals::check(); });  // leaves nothing pending for the next test
  }
};

TEST_F(SignalsTest, EachSignalEndsTheRunAtTheNextCheck) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_FALSE(signals::pending());
    raise(sig);
    EXPECT_TRUE(signals::pending()) << sig;
    EXPECT_THROW(signals::check(), RunEnded) << sig;
    EXPECT_NO_THROW(signals::check()) << "acted on once: " << sig;
  }
}

TEST_F(SignalsTest, HandlerDoesNotRestartInterruptedCalls) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    sigaction(sig, nullptr, &action);
    EXPECT_EQ(action.sa_flags & SA_RESTART, 0) << sig;
    EXPECT_NE(action.sa_handler, SIG_DFL) << sig;
  }
}

TEST(SignalsInstall, AnIgnoredSignalStaysIgnored) {
  signal(SIGHUP, SIG_IGN);
  signals::install();
  struct sigaction action {};
  sigaction(SIGHUP, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_IGN);
  raise(SIGHUP);
  EXPECT_FALSE(signals::pending());
  signal(SIGHUP, SIG_DFL);
}

TEST_F(SignalsTest, AHoldDefersTheEndUntilItGoes) {
  raise(SIGTERM);
  {
    signals::SignalHold outer;
    {
      signals::SignalHold inner;
      EXPECT_NO_THROW(signals::check());
    }
    EXPECT_NO_THROW(signals::check());
    EXPECT_TRUE(signals::pending());
  }
  EXPECT_THROW(signals::check(), RunEnded);
}

TEST_F(SignalsTest, FileOperationsCheck) {
  test::TempDir dir;
  DosFile f("A.TXT");
  raise(SIGINT);
  EXPECT_THROW(static_cast<void>(f.Rewrite()), RunEnded);
  EXPECT_EQ(f.Rewrite(), 0);
  raise(SIGINT);
  EXPECT_THROW(static_cast<void>(f.Close()), RunEnded);
  EXPECT_EQ(f.Close(), 0);
}

// A file operation in a destructor during unwinding must not end the run a
// second time: that would terminate the process.
TEST_F(SignalsTest, NoSecondEndWhileUnwinding) {
  test::TempDir dir;
  struct ClosesOnUnwind {
    DosFile file{"B.TXT"};
    ~ClosesOnUnwind() { file.CloseGivenUp(); }
  };
  EXPECT_THROW(
      {
        ClosesOnUnwind guard;
        ASSERT_EQ(guard.file.Rewrite(), 0);
        raise(SIGTERM);
        signals::check();
      },
      RunEnded);
  raise(SIGTERM);
  EXPECT_THROW(
      {
        ClosesOnUnwind guard;
        ASSERT_EQ(guard.file.Rewrite(), 0);  // ends the run; the destructor's Close must not
      },
      RunEnded);
}

}  // namespace
}  // namespace zelmor
