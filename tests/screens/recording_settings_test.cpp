// The recording settings screen (曲間 and ﾘｰﾀﾞｰ) and its way in from the distribution
// screen: the values edited and saved in their own file, the leave question only after a
// change, HELP from the screen's table, and the plan counting the silence saved.
#include "screens/recording_settings.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/correction.h"
#include "distribution/distribution.h"
#include "screens/distribution_screen.h"
#include "screens/result_screen.h"
#include "storage/data_file.h"
#include "storage/recording_settings.h"
#include "storage/run_lock.h"
#include "storage/system_control.h"
#include "tests/print/print_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/key_table.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class RecordingSettingsScreenTest : public test::PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    ASSERT_EQ(SetSystemDefaults(), 0);
    ResetDistributionStateForTesting();
    ForgetRecordingSettings();
    recording_settings_field() = 0;
  }
  void TearDown() override {
    ForgetRecordingSettings();
    key_table_hooks() = {};
    PrintTest::TearDown();
  }
  // The working set of these times, saved to its file so that the distribution screen opens.
  void WorkingSet(std::initializer_list<int> times) {
    for (const char* d : {"CD_SYS", "CD_ADD", "CD_TXT", "CD_LIB"}) std::filesystem::create_directory(d);
    int slot = 0;
    for (int t : times) {
      CdRecord r = Record("BC");
      std::snprintf(r.title, sizeof r.title, "T%d", slot + 1);
      r.time = t;
      Put(SHUF, slot++, r);
    }
    ASSERT_EQ(SaveList(SHUF, nullptr), 0);
  }
  static const char* const kQuestion;
  test::TempWorkDir dir;
};
const char* const RecordingSettingsScreenTest::kQuestion = "終了します  S.登録終了  Q.破棄終了"_sj;

TEST_F(RecordingSettingsScreenTest, TheGapAndTheLeaderAreEnteredAndSaved) {
  device.PushKeys({key::RETURN, '2', key::RETURN, key::DOWN, key::RETURN, '1', key::RETURN, key::ESC, 's'});
  EXPECT_EQ(EditRecordingSettings(), 0);
  EXPECT_TRUE(Shown("[ 録音設定 ]"_sj));
  EXPECT_TRUE(Shown("曲間           :"_sj));
  EXPECT_TRUE(Shown("ﾘｰﾀﾞｰ          :"_sj));
  EXPECT_TRUE(Shown(kQuestion));
  EXPECT_EQ(dir.Read(RECORDING_SETTINGS_FILE), "gap=2\nleader=1\n");
  EXPECT_EQ(CurrentRecordingSettings().gapSeconds, 2);
  EXPECT_EQ(CurrentRecordingSettings().leaderSeconds, 1);
  EXPECT_EQ(recording_settings_field(), 1);  // the field it was left on
  // Opened again it shows them: the values right-aligned in two columns at column 22.
  recording_settings_field() = 0;
  device.PushKey(key::ESC);
  EXPECT_EQ(EditRecordingSettings(), 0);
  EXPECT_EQ(test::GridText(LastWait(), 6, 22, 3), " 2 ");
  EXPECT_EQ(test::GridText(LastWait(), 8, 22, 3), " 1 ");
  EXPECT_EQ(test::GridText(LastWait(), 6, 25, 2), "秒"_sj);
  EXPECT_EQ(LastWait().cells[6][3].attribute, attr::CURRENT);  // the current field's label is marked
  EXPECT_EQ(LastWait().cells[8][3].attribute, attr::NORMAL);
}

TEST_F(RecordingSettingsScreenTest, LeavingWithoutAChangeAsksNothing) {
  device.PushKeys({key::DOWN, key::ESC});
  EXPECT_EQ(EditRecordingSettings(), 0);
  EXPECT_FALSE(Shown(kQuestion));
  EXPECT_FALSE(dir.Exists(RECORDING_SETTINGS_FILE));
  // A value typed again as it was is no change either.
  device.PushKeys({key::RETURN, '0', key::RETURN, 'q'});
  EXPECT_EQ(EditRecordingSettings(), 0);
  EXPECT_FALSE(Shown(kQuestion));
}

TEST_F(RecordingSettingsScreenTest, DiscardingLeavesTheFileAsItWas) {
  dir.Write(RECORDING_SETTINGS_FILE, "gap=3\n# mine\n");
  device.PushKeys({key::RETURN, '9', key::RETURN, key::ESC, key::ESC});  // ESC in the question: stay
  device.PushKeys({key::ESC, 'q'});
  EXPECT_EQ(EditRecordingSettings(), 0);
  EXPECT_TRUE(Shown(kQuestion));
  EXPECT_EQ(dir.Read(RECORDING_SETTINGS_FILE), "gap=3\n# mine\n");
  EXPECT_EQ(CurrentRecordingSettings().gapSeconds, 3);
  // Saved, the line of another stays where it was.
  device.PushKeys({key::DOWN, key::RETURN, '5', key::RETURN, key::ESC, 's'});
  EXPECT_EQ(EditRecordingSettings(), 0);
  EXPECT_EQ(dir.Read(RECORDING_SETTINGS_FILE), "gap=3\n# mine\nleader=5\n");
}

TEST_F(RecordingSettingsScreenTest, NoMoreThanThirtySeconds) {
  device.PushKeys({key::RETURN, '4', '5', key::RETURN});
  device.PushKeys({key::ESC, key::ESC, 'q'});  // the field refuses 45; then leave
  EditRecordingSettings();
  device.script.clear();
  EXPECT_LE(CurrentRecordingSettings().gapSeconds, MAX_SILENCE_SECONDS);
  EXPECT_FALSE(dir.Exists(RECORDING_SETTINGS_FILE));
}

TEST_F(RecordingSettingsScreenTest, AReadOnlyRunKeepsTheScreenOpenAfterTheRefusal) {
  SetReadOnlyRun("このﾌｫﾙﾀﾞは他のvelmが使用中です。"_sj, ".  PID 42  /dev/pts/9");
  device.PushKeys({key::RETURN, '2', key::RETURN, key::ESC, 's', key::RETURN});  // refused: the box, then stays
  device.PushKeys({key::ESC, 'q'});
  EXPECT_EQ(EditRecordingSettings(), 0);
  EXPECT_TRUE(Shown("このﾌｫﾙﾀﾞは他のvelmが使用中です。"_sj));
  EXPECT_FALSE(dir.Exists(RECORDING_SETTINGS_FILE));
  EXPECT_EQ(CurrentRecordingSettings().gapSeconds, 0);
  ReleaseRunLocks();
}

TEST_F(RecordingSettingsScreenTest, HelpListsTheKeysAndWhatTheFieldsMean) {
  std::vector<KeyHelpLine> lines;
  std::string title;
  key_table_hooks().opening = [&](const KeyTable& t) {
    if (lines.empty()) lines = key_help_lines(t);
    title = t.title;
  };
  device.PushKeys({key::HELP, key::ESC, key::ESC});
  EditRecordingSettings();
  key_table_hooks() = {};
  EXPECT_EQ(title, "録音設定"_sj);
  auto has = [&](const std::string& keys) {
    return std::any_of(lines.begin(), lines.end(), [&](const KeyHelpLine& l) { return l.keys == keys; });
  };
  EXPECT_TRUE(has("Up Down"));
  EXPECT_TRUE(has("Enter"));
  EXPECT_TRUE(has("F1 Esc Q"));
  for (const std::string& word : std::vector<std::string>{"曲間"_sj, "ﾘｰﾀﾞｰ"_sj, RECORDING_SETTINGS_FILE})
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const KeyHelpLine& l) {
      return (l.keys + l.text).find(word) != std::string::npos;
    })) << word;
}

TEST_F(RecordingSettingsScreenTest, TheSilenceIsCorrectedAsTrackTimesAre) {
  BindCorrectionBlock(nullptr);
  EXPECT_EQ(PlannedPadding(), SidePadding{});
  dir.Write(RECORDING_SETTINGS_FILE, "gap=30\nleader=5\n");
  ForgetRecordingSettings();
  EXPECT_EQ(PlannedPadding(), (SidePadding{5, 30}));
  CorrectionBlock block;
  block.correctionRatio = CorrectionRatio(3600, 3000);  // 1.2
  BindCorrectionBlock(&block);
  EXPECT_EQ(PlannedPadding(), (SidePadding{ApplyCorrection(1, 5), ApplyCorrection(1, 30)}));
  EXPECT_EQ(PlannedPadding(), (SidePadding{6, 36}));
  BindCorrectionBlock(&system_control().correction);
}

// CTRL+F5 on the distribution screen opens the screen; back there, the target of equal
// sides counts the silence saved, and so do the sides of the result.
TEST_F(RecordingSettingsScreenTest, TheDistributionScreenOpensItAndThePlanCountsIt) {
  WorkingSet({100, 101, 100, 101});
  device.PushKeys({KeyCode(CtrlFKey(5)), key::RETURN, '3', key::RETURN, key::DOWN, key::RETURN, '2', key::RETURN,
                   key::ESC, 's'});
  // The result (its run takes the key typed ahead as its stop key: 'x'), and back.
  device.PushKeys({KeyCode(FKey(6)), 'x', KeyCode(FKey(1))});
  device.PushKeys({key::ESC, 'q'});
  ShowDistributionScreen();
  EXPECT_TRUE(Shown("[ 録音設定 ]"_sj));
  EXPECT_TRUE(Shown("目標=[    3:21]"_sj));  // 402 / 2 before
  EXPECT_TRUE(Shown("目標=[    3:26]"_sj));  // (402 + 2 x 2 + 2 x 3) / 2 after
  EXPECT_EQ(dir.Read(RECORDING_SETTINGS_FILE), "gap=3\nleader=2\n");
  const DistributionState& d = distribution_state();
  EXPECT_EQ(d.padding, (SidePadding{2, 3}));
  EXPECT_EQ(d.working.countA, 2);
  EXPECT_EQ(d.working.countB, 2);
  EXPECT_TRUE(Shown("    1:40     1:42"));  // the first track's running total has the leader
  EXPECT_TRUE(Shown("    1:41     3:26"));  // the second's the gap as well
  EXPECT_FALSE(Shown("最適化に失敗しました！"_sj));
  // The command bar keeps its labels: no slot for the new key.
  EXPECT_EQ(test::GridText(LastWait(), 23).find("録音"_sj), std::string::npos);
}

TEST_F(RecordingSettingsScreenTest, TheDistributionScreensHelpListsCtrlF5) {
  WorkingSet({100});
  std::vector<KeyHelpLine> lines;
  key_table_hooks().opening = [&](const KeyTable& t) {
    if (lines.empty()) lines = key_help_lines(t);
  };
  device.PushKeys({key::HELP, key::ESC, key::ESC, 'q'});
  ShowDistributionScreen();
  key_table_hooks() = {};
  const auto line = std::find_if(lines.begin(), lines.end(), [](const KeyHelpLine& l) { return l.keys == "Ctrl+F5"; });
  ASSERT_NE(line, lines.end());
  EXPECT_NE(line->text.find("録音設定"_sj), std::string::npos);
}

}  // namespace
}  // namespace velm
