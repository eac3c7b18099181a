// velm in a real terminal: the console set-up, the clock, the end and the hand-back.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "tests/e2e/terminal_harness.h"

namespace velm::test {
namespace {

class VelmConsoleE2E : public ::testing::Test {
 protected:
  std::string dir = MakeTempDir("console");
};

TEST_F(VelmConsoleE2E, ShowsTheClockAndEndsOnAKeyRestoringTheTerminal) {
  TerminalSession t(VELM_PATH, {}, dir);
  ASSERT_TRUE(t.WaitForText(":"));
  t.Settle();
  EXPECT_TRUE(t.AltScreen());
  std::string row0 = t.Row(0);
  // "12/20(日) 22:30:49 " from column 61, white reverse.
  EXPECT_TRUE(std::regex_search(row0, std::regex("^ {61}[ 1][0-9]/[ 0-3][0-9]\\(.+\\) [ 12][0-9]:[0-5][0-9]:[0-5][0-9]$")))
      << row0;
  EXPECT_TRUE(t.Cell(0, 61).reverse);
  EXPECT_FALSE(t.Cell(0, 60).reverse);
  EXPECT_FALSE(t.CursorVisible());

  // The clock keeps running while the program waits.
  std::string first = t.Row(0);
  ASSERT_TRUE(t.WaitForText(":", 100));
  for (int i = 0; i < 30 && t.Row(0) == first; ++i) t.Settle(100);
  EXPECT_NE(t.Row(0), first);

  t.SendKey(VTERM_KEY_ESCAPE);
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(t.AltScreen());
  EXPECT_TRUE(t.CursorVisible());
}

TEST_F(VelmConsoleE2E, InterruptAndSuspendDoNotStopTheProgram) {
  TerminalSession t(VELM_PATH, {}, dir);
  ASSERT_TRUE(t.WaitForText(":"));
  t.Signal(SIGINT);
  t.Signal(SIGTSTP);
  t.Settle(200);
  EXPECT_TRUE(t.Running());
  t.SendBytes("\x03");  // CTRL+C typed is an ordinary key
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status));
  EXPECT_EQ(status, 0);
}

TEST_F(VelmConsoleE2E, TerminalIsHandedBackAfterSigtermAndSighup) {
  for (int sig : {SIGTERM, SIGHUP}) {
    TerminalSession t(VELM_PATH, {}, dir);
    ASSERT_TRUE(t.WaitForText(":"));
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

TEST_F(VelmConsoleE2E, SmallTerminalWaitsForItToGrow) {
  TerminalSession t(VELM_PATH, {}, dir, 20, 70);
  ASSERT_TRUE(t.WaitForText("80 x 25"));
  t.SendText("x");  // typed at the notice: not taken as the key that ends the program
  t.Settle(200);
  EXPECT_TRUE(t.Running());
  t.Resize(25, 80);
  ASSERT_TRUE(t.WaitForText(":"));
  t.Settle();
  EXPECT_EQ(t.Screen().find("80 x 25"), std::string::npos);
  t.SendKey(VTERM_KEY_ENTER);
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status));
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace velm::test
