// velm under hostile conditions: signals, a file-size limit, no terminal, a terminal that
// cannot place the cursor.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>

#include "tests/e2e/terminal_harness.h"
#include "tests/e2e/velm_files.h"

namespace velm::test {
namespace {

TEST(VelmHostileE2E, SignalsThatEndTheProgramHandTheTerminalBackFirst) {
  // Each signal gets a session and a folder of its own, since the one before has ended its
  // program.
  for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGTERM}) {
    TerminalSession t(VELM_PATH, {"-END"}, MakeVelmFolder("signal" + std::to_string(sig)));
    ASSERT_TRUE(t.WaitForText("最適化処理"));
    t.Settle();
    ASSERT_TRUE(t.AltScreen());
    t.Signal(sig);
    int status = 0;
    ASSERT_TRUE(t.WaitForExit(&status)) << sig;
    t.Settle(100);
    EXPECT_FALSE(t.AltScreen()) << sig;
    EXPECT_TRUE(t.CursorVisible()) << sig;
  }
}

TEST(VelmHostileE2E, AFileSizeLimitGivesAWriteErrorAndLeavesTheFileWhole) {
  std::string dir = MakeVelmFolder("fsize");
  // Taken before velm starts, so the last check can show that the failed save changed no byte.
  const std::string before = ReadBytes(dir + "/DAXOMSYS.DAT");
  // The limit is one block, 512 or 1024 bytes depending on the shell, which is less than the 2048
  // bytes of a settings file, so saving cannot succeed. With exec, velm replaces the shell and the
  // exit status is its own.
  TerminalSession t("/bin/sh", {"-c", std::string("ulimit -f 1; exec ") + VELM_PATH + " -END"}, dir);
  ASSERT_TRUE(t.WaitForText("最適化処理"));
  t.Settle();
  t.SendText("4");
  ASSERT_TRUE(t.WaitForText("誤差補正  設定"));
  t.SendText("2");
  ASSERT_TRUE(t.WaitForText("[ 誤差補正時間設定 ]"));
  t.Settle();
  t.SendKey(VTERM_KEY_ENTER);
  t.Settle();
  t.SendText("6000");
  t.SendKey(VTERM_KEY_ENTER);
  t.Settle();
  t.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.WaitForText("終了します  S.登録終了  Q.破棄終了"));
  t.SendText("s");
  ASSERT_TRUE(t.WaitForText("エラーです！"));  // the write error's message, and velm goes on
  EXPECT_TRUE(t.Running());
  t.SendKey(VTERM_KEY_ENTER);
  t.Settle();
  // Steps back until the main menu shows, discarding the changes whenever the save question
  // appears. The bound of four lets a stuck screen fail at the wait below instead of looping
  // forever.
  for (int i = 0; i < 4 && !t.Screen().empty() && t.Screen().find("最適化処理") == std::string::npos; ++i) {
    t.SendKey(VTERM_KEY_ESCAPE);
    t.Settle();
    if (t.Screen().find("S.登録終了") != std::string::npos) t.SendText("q");
    t.Settle();
  }
  ASSERT_TRUE(t.WaitForText("最適化処理"));
  t.SendText("5");
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status, 10000));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(t.AltScreen());
  EXPECT_EQ(ReadBytes(dir + "/DAXOMSYS.DAT"), before);
}

TEST(VelmHostileE2E, WithoutATerminalVelmSaysSoAndEnds) {
  std::string dir = MakeVelmFolder("notty");
  // Input comes from /dev/null and output goes to the pipe, so neither is a terminal; 2>&1 brings
  // the error message into the same pipe.
  std::string command = "cd " + dir + " && " + VELM_PATH + " -END </dev/null 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buffer[256] = {};
  // Leaves the last byte zero, so the buffer can be printed as a C string on failure.
  size_t n = fread(buffer, 1, sizeof buffer - 1, p);
  int status = pclose(p);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(std::string(buffer, n).find("must be a terminal"), std::string::npos) << buffer;
}

TEST(VelmHostileE2E, ATerminalThatCannotPlaceTheCursorIsRefusedClearly) {
  // TERM is set inside the shell command, so it holds for velm whatever value the session itself
  // has.
  TerminalSession t("/bin/sh", {"-c", std::string("TERM=dumb exec ") + VELM_PATH + " -END"}, MakeVelmFolder("dumb"));
  int status = -1;
  ASSERT_TRUE(t.WaitForExit(&status));
  EXPECT_EQ(status, 1);
  EXPECT_NE(t.Screen().find("cannot place the cursor"), std::string::npos) << t.Screen();
}

}  // namespace
}  // namespace velm::test
