// velm in a real terminal: the console set-up, the clock, signals, the terminal size and
// the hand-back of the terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "tests/e2e/terminal_harness.h"

namespace velm::test {
namespace {

void LeaveWithYes(TerminalSession& t) {
  t.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.WaitForText("システムを終了します。(-_-)/~~"));
  t.SendText("y");
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(t.AltScreen());
  EXPECT_TRUE(t.CursorVisible());
}

TEST(VelmConsoleE2E, ShowsTheRunningClockAndHandsTheTerminalBack) {
  TerminalSession t(VELM_PATH, {"-END"}, MakeVelmFolder("clock"));
  ASSERT_TRUE(t.WaitForText("最適化処理"));
  t.Settle();
  EXPECT_TRUE(t.AltScreen());
  EXPECT_FALSE(t.CursorVisible());
  // "12/20(日) 22:30:49 " from column 61 to the end of the row, white reverse.
  std::string clock = t.Cells(0, 61, 19);
  EXPECT_TRUE(std::regex_match(clock, std::regex("[ 1][0-9]/[ 123][0-9]\\(.+\\) [ 12][0-9]:[0-5][0-9]:[0-5][0-9] ")))
      << clock;
  EXPECT_TRUE(t.Cell(0, 61).reverse);
  EXPECT_TRUE(t.Cell(0, 79).reverse);
  for (int i = 0; i < 30 && t.Cells(0, 61, 19) == clock; ++i) t.Settle(100);
  EXPECT_NE(t.Cells(0, 61, 19), clock);  // it keeps running while the program waits
  LeaveWithYes(t);
}

TEST(VelmConsoleE2E, InterruptAndSuspendDoNotStopTheProgram) {
  TerminalSession t(VELM_PATH, {"-END"}, MakeVelmFolder("signals"));
  ASSERT_TRUE(t.WaitForText("最適化処理"));
  t.Signal(SIGINT);
  t.Signal(SIGTSTP);
  t.Signal(SIGQUIT);
  t.SendBytes("\x03\x1a");  // CTRL+C and CTRL+Z typed: ordinary keys
  t.Settle(200);
  EXPECT_TRUE(t.Running());
  EXPECT_NE(t.Screen().find("最適化処理"), std::string::npos);
  LeaveWithYes(t);
}

TEST(VelmConsoleE2E, TerminalIsHandedBackAfterSigtermAndSighup) {
  for (int sig : {SIGTERM, SIGHUP}) {
    TerminalSession t(VELM_PATH, {"-END"}, MakeVelmFolder("hangup"));
    ASSERT_TRUE(t.WaitForText("最適化処理"));
    t.Settle();
    ASSERT_TRUE(t.AltScreen());
    t.Signal(sig);
    int status = -1;
    ASSERT_TRUE(t.WaitForExit(&status));
    EXPECT_EQ(status, 128 + sig);
    EXPECT_FALSE(t.AltScreen()) << sig;
    EXPECT_TRUE(t.CursorVisible()) << sig;
  }
}

TEST(VelmConsoleE2E, SmallTerminalWaitsForItToGrow) {
  TerminalSession t(VELM_PATH, {"-END"}, MakeVelmFolder("small"), 20, 70);
  ASSERT_TRUE(t.WaitForText("80 x 25"));
  t.SendText("5");  // typed at the notice: not taken as a menu choice
  t.Settle(200);
  EXPECT_TRUE(t.Running());
  t.Resize(25, 80);
  ASSERT_TRUE(t.WaitForText("最適化処理"));
  t.Settle();
  EXPECT_EQ(t.Screen().find("80 x 25"), std::string::npos);
  EXPECT_EQ(t.Row(3), "  │ 最適化処理 │");
  t.Resize(24, 80);
  ASSERT_TRUE(t.WaitForText("80 x 25"));
  t.Resize(30, 100);  // larger than needed: the screen is drawn again in full
  ASSERT_TRUE(t.WaitForText("最適化処理"));
  LeaveWithYes(t);
}

}  // namespace
}  // namespace velm::test
