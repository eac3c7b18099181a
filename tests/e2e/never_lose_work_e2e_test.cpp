// A user's work survives what a user does by accident: a second velm in the same folder, a
// file changed by another program while velm has it open, and a terminal closed before
// the work was saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/velm_files.h"
#include "tests/e2e/velm_walk.h"

namespace velm::test {
namespace {

namespace fs = std::filesystem;

class NeverLoseWorkWalk : public VelmWalk {
 protected:
  // A folder whose working set holds one track.
  std::string FolderWithWorkingSet(const std::string& name) {
    std::string dir = MakeVelmFolder(name);
    WriteDataFile(dir + "/CD_SYS/CD_SHUF.VLM", 2, {TrackRecord("", "FIRST", 200)});
    WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
    return dir;
  }
  void OpenDistribution() {
    Type("1");
    ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
    t->Settle();
  }
  // A track of a bare playing time on the next free slot.
  void AddBareTrack(const std::string& minuteSecond) {
    Enter();
    ASSERT_TRUE(t->WaitForText("演奏時間を入力して下さい。"));
    Type(minuteSecond);
    Enter();
  }
  void LeaveWithS() {
    Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t->WaitForText("終了します  S.登録終了  Q.破棄終了"));
    Type("s");
  }
  // The playing times of a saved working set, each in whole minutes (the deck correction
  // moves a typed time by a second or two).
  static std::vector<int> Minutes(const std::string& file) {
    std::vector<int> minutes;
    for (const FileRecord& r : ReadDataFile(file)) minutes.push_back((r.time + 30) / 60);
    return minutes;
  }
};

TEST_F(NeverLoseWorkWalk, ASecondRunIsToldWhoHoldsTheFolderAndWithRSavesNothing) {
  const std::string dir = FolderWithWorkingSet("tworuns");
  Launch(dir);
  const std::string before = ReadBytes(dir + "/CD_SYS/CD_SHUF.VLM");

  {
    TerminalSession second(VELM_PATH, {"-END", "-NOTCIPHER"}, dir);
    int status = -1;
    ASSERT_TRUE(second.WaitForExit(&status));
    EXPECT_EQ(status, 1);
    const std::string screen = second.Screen();
    EXPECT_NE(screen.find("このﾌｫﾙﾀﾞは他のvelmが使用中です。"), std::string::npos) << screen;
    EXPECT_NE(screen.find("PID " + std::to_string(t->pid())), std::string::npos) << screen;
    EXPECT_NE(screen.find("-r"), std::string::npos) << screen;
  }

  // With -r the second run starts, says why it saves nothing, and refuses the save.
  TerminalSession second(VELM_PATH, {"-END", "-NOTCIPHER", "-r"}, dir);
  ASSERT_TRUE(second.WaitForText("このﾌｫﾙﾀﾞは他のvelmが使用中です。"));
  second.Settle();
  EXPECT_NE(second.Screen().find("PID " + std::to_string(t->pid())), std::string::npos) << second.Screen();
  second.SendText("y");
  ASSERT_TRUE(second.WaitForText("最適化処理"));
  second.Settle();
  second.SendText("1");
  ASSERT_TRUE(second.WaitForText("振り分けﾃﾞｰﾀ"));
  second.Settle();
  second.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(second.WaitForText("演奏時間を入力して下さい。"));
  second.SendText("430");
  second.SendKey(VTERM_KEY_ENTER);
  second.Settle();
  second.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(second.WaitForText("終了します  S.登録終了  Q.破棄終了"));
  second.SendText("s");
  ASSERT_TRUE(second.WaitForText("このﾌｫﾙﾀﾞは他のvelmが使用中です。"));
  second.Settle();
  EXPECT_EQ(ReadBytes(dir + "/CD_SYS/CD_SHUF.VLM"), before);
  EXPECT_FALSE(fs::exists(dir + "/CD_SYS/CD_SHUF.BAK"));

  // The first run, which holds the folder, saves as ever.
  OpenDistribution();
  AddBareTrack("310");
  LeaveWithS();
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
  EXPECT_EQ(Minutes(dir + "/CD_SYS/CD_SHUF.VLM"), (std::vector<int>{3, 3}));
  second.Signal(SIGTERM);
  EXPECT_TRUE(second.WaitForExit(nullptr));
}

// A user who may read a folder but not write it (another user's) gets it read-only, told
// why, instead of a run whose saves would all fail.
TEST_F(NeverLoseWorkWalk, AFolderThatTakesNoLockFileIsOpenedReadOnly) {
  if (geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root and setpriv";
  const std::string dir = FolderWithWorkingSet("nolock");
  for (fs::path p = dir; p != p.root_path(); p = p.parent_path())
    if (p.string().rfind("/tmp", 0) == 0 && p != "/tmp") fs::permissions(p, fs::perms(0755));
  const std::string before = ReadBytes(dir + "/CD_SYS/CD_SHUF.VLM");
  t = std::make_unique<TerminalSession>(
      "/usr/bin/setpriv",
      std::vector<std::string>{"--reuid=nobody", "--regid=nogroup", "--clear-groups", VELM_PATH, "-END", "-NOTCIPHER"},
      dir);
  ASSERT_TRUE(t->WaitForText("ﾛｯｸﾌｧｲﾙを作れません。読み出し専用で起動します。")) << t->Screen();
  t->Settle();
  EXPECT_TRUE(Shows("Permission denied"));
  Type("y");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  t->Settle();
  OpenDistribution();
  ASSERT_TRUE(Shows("FIRST"));
  LeaveWithS();
  ASSERT_TRUE(t->WaitForText("ﾛｯｸﾌｧｲﾙを作れません。読み出し専用で起動します。"));
  t->Settle();
  Enter();
  EXPECT_EQ(ReadBytes(dir + "/CD_SYS/CD_SHUF.VLM"), before);
  EXPECT_FALSE(fs::exists(dir + "/velm-run.lock"));
}

TEST_F(NeverLoseWorkWalk, AFileChangedByAnotherProgramIsOverwrittenOnlyWhenTheUserSaysSo) {
  const std::string dir = FolderWithWorkingSet("changed");
  Launch(dir);
  OpenDistribution();
  ASSERT_TRUE(Shows("FIRST"));
  // Another program (a copy from a backup) puts its own version in place meanwhile.
  WriteDataFile(dir + "/CD_SYS/CD_SHUF.VLM", 2, {TrackRecord("", "THEIRS", 111), TrackRecord("", "THEIRS2", 222)});
  const std::string theirs = ReadBytes(dir + "/CD_SYS/CD_SHUF.VLM");
  AddBareTrack("430");
  LeaveWithS();
  ASSERT_TRUE(t->WaitForText("ﾌｧｲﾙが他で変更されています。上書きしますか？"));
  Type("n");
  t->Settle();
  EXPECT_EQ(ReadBytes(dir + "/CD_SYS/CD_SHUF.VLM"), theirs);
  if (!Shows("振り分けﾃﾞｰﾀ")) Enter();  // past any box the refused save leaves
  ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
  LeaveWithS();
  ASSERT_TRUE(t->WaitForText("ﾌｧｲﾙが他で変更されています。上書きしますか？"));
  Type("y");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
  EXPECT_EQ(Minutes(dir + "/CD_SYS/CD_SHUF.VLM"), (std::vector<int>{3, 5}));
}

TEST_F(NeverLoseWorkWalk, WorkLeftUnsavedWhenTheTerminalClosesIsOfferedBackAtTheNextStart) {
  const std::string dir = FolderWithWorkingSet("hangup");
  const std::string settings = ReadBytes(dir + "/DAXOMSYS.DAT");
  Launch(dir);
  OpenDistribution();
  AddBareTrack("430");
  ASSERT_TRUE(t->WaitForText("総時間=[    7:50]"));
  const std::string before = ReadBytes(dir + "/CD_SYS/CD_SHUF.VLM");
  t->HangUp();  // the terminal window closed
  int status = -1;
  ASSERT_TRUE(t->WaitForExit(&status));
  EXPECT_EQ(status, 128 + SIGHUP);
  EXPECT_EQ(ReadBytes(dir + "/CD_SYS/CD_SHUF.VLM"), before);  // the file itself untouched
  ASSERT_TRUE(fs::exists(dir + "/CD_SYS/CD_SHUF.VLM.UNSAVED"));
  EXPECT_FALSE(fs::exists(dir + "/CD_SYS/CD_DATA.VLM.UNSAVED"));  // nothing new there
  EXPECT_FALSE(fs::exists(dir + "/DAXOMSYS.DAT.UNSAVED"));

  // The next start asks; "later" keeps the file for another start.
  t = std::make_unique<TerminalSession>(VELM_PATH, std::vector<std::string>{"-END", "-NOTCIPHER"}, dir);
  ASSERT_TRUE(t->WaitForText("前回保存されなかった変更があります。復元しますか？"));
  t->Settle();
  EXPECT_TRUE(Shows("CD_SHUF.VLM"));
  EXPECT_TRUE(Shows("R.復元  K.後で  D.破棄"));
  Type("k");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
  EXPECT_TRUE(fs::exists(dir + "/CD_SYS/CD_SHUF.VLM.UNSAVED"));
  EXPECT_EQ(ReadBytes(dir + "/CD_SYS/CD_SHUF.VLM"), before);

  t = std::make_unique<TerminalSession>(VELM_PATH, std::vector<std::string>{"-END", "-NOTCIPHER"}, dir);
  ASSERT_TRUE(t->WaitForText("前回保存されなかった変更があります。復元しますか？"));
  t->Settle();
  Type("r");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  t->Settle();
  EXPECT_EQ(Minutes(dir + "/CD_SYS/CD_SHUF.VLM"), (std::vector<int>{3, 5}));
  EXPECT_FALSE(fs::exists(dir + "/CD_SYS/CD_SHUF.VLM.UNSAVED"));
  OpenDistribution();
  EXPECT_TRUE(Shows("総時間=[    7:50]"));
}

TEST_F(NeverLoseWorkWalk, SettingsEditedInAnOpenFormAreKeptOnSigterm) {
  const std::string dir = FolderWithWorkingSet("hangupsettings");
  const std::string settings = ReadBytes(dir + "/DAXOMSYS.DAT");
  Launch(dir);
  Type("4");
  ASSERT_TRUE(t->WaitForText("ｼｽﾃﾑﾓｰﾄﾞ  設定"));
  Type("1");
  ASSERT_TRUE(t->WaitForText("システムコントロールモードの設定")) << t->Screen();
  t->Settle();
  Key(VTERM_KEY_RIGHT);  // backup files: not made
  t->Signal(SIGTERM);
  ASSERT_TRUE(t->WaitForExit(nullptr));
  EXPECT_EQ(ReadBytes(dir + "/DAXOMSYS.DAT"), settings);
  const std::string kept = ReadBytes(dir + "/DAXOMSYS.DAT.UNSAVED");
  ASSERT_EQ(kept.size(), 2048u);
  EXPECT_NE(kept, settings);
  EXPECT_EQ(kept[128], 1);  // the choice the form had
  EXPECT_FALSE(fs::exists(dir + "/CD_SYS/CD_SHUF.VLM.UNSAVED"));

  t = std::make_unique<TerminalSession>(VELM_PATH, std::vector<std::string>{"-END", "-NOTCIPHER"}, dir);
  ASSERT_TRUE(t->WaitForText("前回保存されなかった変更があります。復元しますか？"));
  t->Settle();
  EXPECT_TRUE(Shows("DAXOMSYS.DAT"));
  Type("d");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
  EXPECT_FALSE(fs::exists(dir + "/DAXOMSYS.DAT.UNSAVED"));
  EXPECT_EQ(ReadBytes(dir + "/DAXOMSYS.DAT"), settings);
}

}  // namespace
}  // namespace velm::test
