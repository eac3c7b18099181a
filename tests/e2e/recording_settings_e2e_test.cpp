// The silence between and before tracks through velm: CTRL+F5 on the distribution screen
// opens 録音設定, the gap and the leader are set and saved in their own file, and the
// distribution counts them, corrected as track times are, in each side's total.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "core/correction.h"
#include "storage/system_control.h"
#include "tests/e2e/velm_files.h"
#include "tests/e2e/velm_walk.h"

namespace velm::test {
namespace {

class RecordingSettingsWalk : public VelmWalk {
 protected:
  // A data folder whose deck shows 50:00 for a disc of 60:00: a correction ratio of 1.2.
  static std::string FolderWithRatio(const std::string& name) {
    const std::string dir = MakeVelmFolder(name, true);
    char cwd[4096];
    const std::string previous = getcwd(cwd, sizeof cwd) ? cwd : "/";
    if (chdir(dir.c_str()) != 0) return dir;
    FillSystemDefaults(&system_control());
    system_control().correction.referenceDiscTime = 3600;
    system_control().correction.machineTime = 3000;
    system_control().correction.correctionRatio = CorrectionRatio(3600, 3000);
    SaveSystemControl();
    if (chdir(previous.c_str()) != 0) return dir;
    return dir;
  }
  // Enter on the current field, the seconds typed, Enter.
  void EnterSeconds(const std::string& seconds) {
    Enter();
    Type(seconds);
    Enter();
  }
};

TEST_F(RecordingSettingsWalk, TheGapAndTheLeaderAreSavedAndCountedInEachSide) {
  const std::string dir = FolderWithRatio("gaps");
  // Four tracks of 5:00 as the tape counts them.
  WriteDataFile(dir + "/CD_SYS/CD_SHUF.VLM", 2,
                {TrackRecord("", "TRK01", 300), TrackRecord("", "TRK02", 300), TrackRecord("", "TRK03", 300),
                 TrackRecord("", "TRK04", 300)});
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
  Launch(dir);
  Type("1");
  ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
  t->Settle();
  EXPECT_TRUE(Shows("目標=[   10:00]")) << t->Row(21);  // half of 20:00, no silence yet

  // HELP names the key; the command bar keeps its labels.
  Fn(1, VTERM_MOD_ALT);
  ASSERT_TRUE(t->WaitForText("ﾍﾙﾌﾟ"));
  t->Settle();
  std::string help = t->Screen();
  for (int page = 0; page < 5 && help.find("Ctrl+F5") == std::string::npos; ++page) {
    Key(VTERM_KEY_PAGEDOWN);
    help += t->Screen();
  }
  EXPECT_NE(help.find("Ctrl+F5"), std::string::npos);
  EXPECT_NE(help.find("録音設定"), std::string::npos);
  Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(t->Row(23).find("録音"), std::string::npos) << t->Row(23);

  Fn(5, VTERM_MOD_CTRL);
  ASSERT_TRUE(t->WaitForText("[ 録音設定 ]")) << t->Screen();
  t->Settle();
  EXPECT_TRUE(Shows("曲間"));
  EXPECT_TRUE(Shows("ﾘｰﾀﾞｰ"));
  EnterSeconds("10");
  Key(VTERM_KEY_DOWN);
  EnterSeconds("5");
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("終了します  S.登録終了  Q.破棄終了"));
  Type("s");
  ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
  t->Settle();
  EXPECT_EQ(ReadBytes(dir + "/velm-recording.conf"), "gap=10\nleader=5\n");
  // Corrected by 1.2: a leader of 6 s and gaps of 12 s; half of 20:00 with both leaders
  // and a gap on each side is 10:18.
  EXPECT_TRUE(Shows("目標=[   10:18]")) << t->Row(21);

  Fn(6);
  ASSERT_TRUE(t->WaitForText("[ 振り分け結果 ]"));
  t->Settle();
  if (Shows("何かキーを押して下さい。")) Enter();
  EXPECT_FALSE(Shows("最適化に失敗しました！"));
  // Each side: 5:00 after the leader, 10:00 and a gap after the next track.
  int withLeader = 0, withGap = 0;
  for (int r = 2; r < 22; ++r) {
    if (t->Row(r).find("    5:00     5:06") != std::string::npos) ++withLeader;
    if (t->Row(r).find("    5:00    10:18") != std::string::npos) ++withGap;
  }
  EXPECT_EQ(withLeader, 2) << t->Screen();
  EXPECT_EQ(withGap, 2) << t->Screen();
  EXPECT_TRUE(Shows("ABの差     0:00"));
  LeaveResultAndQuit();

  // The next start finds them, and leaving the screen unchanged asks nothing.
  Launch(dir);
  Type("1");
  ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
  t->Settle();
  EXPECT_TRUE(Shows("目標=[   10:18]")) << t->Row(21);
  Fn(5, VTERM_MOD_CTRL);
  ASSERT_TRUE(t->WaitForText("[ 録音設定 ]"));
  t->Settle();
  EXPECT_NE(t->Row(6).find("10"), std::string::npos) << t->Row(6);
  EXPECT_NE(t->Row(8).find(" 5"), std::string::npos) << t->Row(8);
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
  t->Settle();
  EXPECT_FALSE(Shows("終了します  S.登録終了  Q.破棄終了"));
  EXPECT_NE(t->Row(23).find("振分け"), std::string::npos) << t->Row(23);  // the bar is back
  EXPECT_NE(t->Row(22).find("ﾊﾞｰｺｰﾄﾞ"), std::string::npos) << t->Row(22);
  Key(VTERM_KEY_ESCAPE);
  Type("q");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
}

// A read-only run (-r) refuses the save as every save is refused, and the file stays.
TEST_F(RecordingSettingsWalk, AReadOnlyRunWritesNoRecordingSettings) {
  const std::string dir = MakeVelmFolder("gaps-readonly");
  WriteDataFile(dir + "/CD_SYS/CD_SHUF.VLM", 2, {TrackRecord("", "TRK01", 300)});
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
  WriteBytes(dir + "/velm-recording.conf", "gap=2\n");
  Launch(dir, {"-END", "-NOTCIPHER", "-r"});
  Type("1");
  ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
  t->Settle();
  Fn(5, VTERM_MOD_CTRL);
  ASSERT_TRUE(t->WaitForText("[ 録音設定 ]"));
  t->Settle();
  EnterSeconds("7");
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("終了します  S.登録終了  Q.破棄終了"));
  Type("s");
  ASSERT_TRUE(t->WaitForText("読み出し専用で起動しています (-r)。")) << t->Screen();
  EXPECT_TRUE(Shows("保存はできません。"));
  Enter();
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("終了します  S.登録終了  Q.破棄終了"));
  Type("q");
  ASSERT_TRUE(t->WaitForText("振り分けﾃﾞｰﾀ"));
  EXPECT_EQ(ReadBytes(dir + "/velm-recording.conf"), "gap=2\n");
  t->Settle();
  Key(VTERM_KEY_ESCAPE);
  Type("q");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
}

}  // namespace
}  // namespace velm::test
