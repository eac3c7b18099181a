/*
 * Runs the distribution result screen from a key script and checks what it drew, printed and left
 * behind. A typical test fills the SHUF list through Tracks, puts the wanted side length into the
 * system control block through Target, queues its keys and calls ShowDistributionResult. Keys go
 * in before the call, because it returns when the script leaves the screen. The results are then
 * read from the recorded frames, the printed text and the shared distribution state, which keeps
 * the working set after the screen has closed.
 */
#include "screens/result_screen.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "distribution/distribution.h"
#include "print/list_printer.h"
#include "tests/print/print_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class ResultScreenTest : public test::PrintTest {
 protected:
  // The distribution state is shared by the tests, so it is reset here; otherwise a shuffle number
  // or working set from one test could reach the next.
  void SetUp() override {
    PrintTest::SetUp();
    ASSERT_EQ(SetSystemDefaults(), 0);
    ResetDistributionStateForTesting();
  }
  // Fills SHUF from slot 0 with one record per time: {100, 100} gives T1 in slot 0 and T2 in slot
  // 1. Slots past the last time keep what they held, so a second filling within one test needs the
  // list cleared first.
  void Tracks(std::initializer_list<int> times) {
    int slot = 0;
    for (int t : times) {
      CdRecord r = Record("BC");
      std::snprintf(r.title, sizeof r.title, "T%d", slot + 1);
      r.time = t;
      Put(SHUF, slot++, r);
    }
  }
  // Decodes the stored settings, changes two of them and encodes the whole set again, so the other
  // settings keep their values. Times are in seconds.
  void Target(int seconds, int difference) {
    DistributionSettings s;
    DecodeDistributionSettings(system_control().DistributionSettings(), &s);
    s.targetSeconds = seconds;
    s.effectiveDifference = difference;
    EncodeDistributionSettings(s, system_control().DistributionSettings());
  }
  test::TempWorkDir dir;
};

TEST_F(ResultScreenTest, EmptyWorkingSetReturnsAtOnce) {
  EXPECT_EQ(ShowDistributionResult(), 0);
  // No keys are queued either: the screen has to return before it draws or waits for input.
  EXPECT_EQ(device.renders, 0);
}

TEST_F(ResultScreenTest, ShuffleNumbersPlainDistributionsAndWriteBack) {
  Tracks({100, 100, 100, 100});
  // Two tracks of 100 fill a side of 200 exactly, so an allowed difference of 0 can be met and
  // each side gets two tracks.
  Target(200, 0);
  device.PushKeys({KeyCode(ShiftFKey(6))});  // at 1: nothing
  device.PushKeys({KeyCode(FKey(6))});        // 2
  device.PushKeys({KeyCode(FKey(8)), '1'});   // 振分無し: shuffle number 0
  device.PushKeys({KeyCode(FKey(6))});        // runs with 1 again
  device.PushKeys({KeyCode(FKey(2)), 'y'});   // print
  device.PushKeys({KeyCode(FKey(5)), 'y'});   // write back and leave
  EXPECT_EQ(ShowDistributionResult(), 0);
  EXPECT_TRUE(Shown("SHUFFLE No=[    2]"));
  EXPECT_TRUE(Shown("[ 振り分けなし ]"_sj));
  EXPECT_TRUE(Shown("総時間"_sj));
  EXPECT_TRUE(Shown("振分け結果を設定します。"_sj));
  // The undistributed view set the number to 0 and the next F6 counted up from there, so the page
  // carries 1 although the screen had already reached 2.
  EXPECT_NE(Printed().find("SHUFFLE No=[    1]"), std::string::npos);
  DistributionState& d = distribution_state();
  EXPECT_EQ(d.working.countA, 2);
  EXPECT_EQ(d.working.countB, 2);
  EXPECT_EQ(Get(SHUF, 0).inUse, 1);
  // Four records are written back to slots 0 to 3; the slot behind them stays free.
  EXPECT_EQ(Get(SHUF, 4).inUse, 0);
  EXPECT_EQ(Text(23), std::string(80, ' '));  // the command bar is removed
}

// What the windows over the screen leave of the command bars: the F8 menu ends above
// row 23; the settings screen (F4) hides both bars and draws the choice of value v in the
// 8 columns from 62 + v x 8.
TEST_F(ResultScreenTest, TheF8MenuAndTheSettingsScreenLeaveTheCommandBars) {
  Tracks({100, 100, 100, 100});
  Target(200, 0);
  device.PushKeys({KeyCode(FKey(8)), key::ESC});
  device.PushKeys({KeyCode(FKey(4)), key::ESC, 'q', KeyCode(FKey(1))});
  EXPECT_EQ(ShowDistributionResult(), 0);
  // Finds the first recorded frame with the text in one of its rows. The result refers into
  // device.frames, so it holds while no frame is added. A miss is reported as a failure, and the
  // first frame is returned because a reference has to come back.
  auto frameWith = [&](const std::string& text) -> const ScreenGrid& {
    for (const ScreenGrid& f : device.frames)
      for (int row = 0; row < SCREEN_ROWS; ++row)
        if (test::GridText(f, row).find(text) != std::string::npos) return f;
    ADD_FAILURE() << "never shown";
    return device.frames.front();
  };
  const ScreenGrid& menu = frameWith("0:取り消し"_sj);
  EXPECT_NE(test::GridText(menu, 23).find("振分２"_sj), std::string::npos);
  EXPECT_NE(test::GridText(menu, 23).find("ｼｬｯﾌﾙ"_sj), std::string::npos);

  const ScreenGrid& settings = frameWith("[ 最適化コントロール設定 ]"_sj);
  EXPECT_EQ(test::GridText(settings, 24), std::string(80, ' '));
  // One row per setting, each with two choices: value 0 covers columns 62 to 69 and value 1 covers
  // 70 to 77. Columns 61 and 78 lie just outside and must stay normal, and one of the two choices
  // has to be highlighted.
  for (int row = 6; row <= 14; row += 2) {
    auto at = [&](int col) { return settings.cells[row][col].attribute; };
    SCOPED_TRACE(row);
    EXPECT_EQ(at(61), attr::NORMAL);
    EXPECT_EQ(at(78), attr::NORMAL);
    EXPECT_EQ(at(62), at(69));
    EXPECT_EQ(at(70), at(77));
    EXPECT_NE(at(62), at(70));
    EXPECT_TRUE(at(62) == attr::GREEN_REVERSE || at(70) == attr::GREEN_REVERSE);
  }
}

TEST_F(ResultScreenTest, TapeLengthInput) {
  Tracks({100, 100, 100, 100});
  Target(200, 0);
  device.PushKeys({KeyCode(FKey(7)), '9'});
  // The length typed is the whole tape in minutes, and a side gets half of it: 91 x 60 / 2 = 2730
  // seconds, shown as 45:30.
  device.PushText("91");
  device.PushKeys({key::RETURN, ' ', key::ESC});  // the run fails: its message takes the blank
  EXPECT_EQ(ShowDistributionResult(), 0);
  EXPECT_EQ(distribution_state().settings.targetSeconds, 2730);
  DistributionSettings stored;
  DecodeDistributionSettings(system_control().DistributionSettings(), &stored);
  EXPECT_EQ(stored.targetSeconds, 2730);
  EXPECT_TRUE(Shown("目標=[   45:30]"_sj));
  EXPECT_TRUE(Shown("録音したい TAPE の総時間を入力して下さい。"_sj));
}

TEST_F(ResultScreenTest, AFailedRunTooShortForBothWindowsSaysSoOnRow22) {
  const std::string offer = "  F8 3:最良解 で一番近い振り分けを表示します"_sj;
  struct Case {
    const char* name;
    std::initializer_list<int> times;
    int plusOnly;
    std::string row22;  // after the message box closed; "" when row 22 stays blank
  };
  // 1787 + 1787 = 3574 seconds, or 59:34. With plus only, a side needs the full 30:00; otherwise
  // the difference of 5 lowers that to 29:55, and twice that is still more than 59:34. The last
  // case adds up to exactly 60:00, so it is not short, but 2600 fits on no side.
  const Case cases[] = {
      {"short with +", {1787, 1787}, 1, "合計 59:34 < 2×30:00"_sj + offer},
      {"short with +-", {1787, 1787}, 0, "合計 59:34 < 2×29:55"_sj + offer},
      {"long enough, still failing", {1000, 2600}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the list, the distribution state and any unread keys are
    // cleared before each run.
    ClearListFrom(SHUF, 0);
    ResetDistributionStateForTesting();
    Tracks(c.times);
    Target(1800, 5);
    DistributionSettings s;
    DecodeDistributionSettings(system_control().DistributionSettings(), &s);
    s.plusOnly = static_cast<int16_t>(c.plusOnly);
    EncodeDistributionSettings(s, system_control().DistributionSettings());
    device.script.clear();
    device.PushKeys({' ', KeyCode(FKey(10))});  // the failure's box, then leave
    EXPECT_EQ(ShowDistributionResult(), 0);
    EXPECT_TRUE(Shown("最適化に失敗しました！"_sj));
    // The last wait is for F10, after the blank closed the box. On a blank row find_last_not_of
    // gives npos, and npos + 1 wraps to 0, so the trimmed text is empty.
    const std::string row = test::GridText(LastWait(), 22);
    EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), c.row22.empty() ? "" : "  " + c.row22);
  }
}

// The leaders of both sides and the gaps count towards what the tracks can fill.
TEST_F(ResultScreenTest, TheShortTotalCountsTheSilenceOfBothSides) {
  DistributionResult input;
  input.count = 2;
  input.records[0].time = input.records[1].time = 1787;
  input.target = 1800;
  DistributionSettings s;
  s.plusOnly = SETTING_ON;
  EXPECT_EQ(ShortTotalReason(input, s), "合計 59:34 < 2×30:00"_sj);
  // The leader counts once per side: 3574 + 2 x 12 = 3598, or 59:58. With 13 the sum is 3600,
  // which is enough, so no reason is given. The 30 adds nothing, as two tracks on two sides leave
  // no gap between tracks.
  EXPECT_EQ(ShortTotalReason(input, s, SidePadding{12, 30}), "合計 59:58 < 2×30:00"_sj);
  EXPECT_EQ(ShortTotalReason(input, s, SidePadding{13, 30}), "");
}

TEST_F(ResultScreenTest, SideShuffleChangesTheOrderOfBothSides) {
  // Three tracks a side: on two, the exchanges of the side shuffle always undo each other.
  Tracks({100, 100, 100, 100, 100, 100});
  Target(300, 0);
  device.PushKeys({KeyCode(FKey(10))});
  EXPECT_EQ(ShowDistributionResult(), 0);
  DistributionState& d = distribution_state();
  // Side entries are record numbers counted from 1, hence the - 1. The titles are copied, so the
  // first run's lists survive the reset below.
  auto titles = [&](const int16_t* side, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(d.working.records[side[i] - 1].title);
    return out;
  };
  const auto a = titles(d.working.sideA, d.working.countA), b = titles(d.working.sideB, d.working.countB);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  // The second run has to start from the same state as the first, so that a changed order can be
  // put down to the side shuffle.
  ResetDistributionStateForTesting();
  device.PushKeys({KeyCode(FKey(9)), '3', key::RETURN, key::ESC, KeyCode(FKey(10))});
  EXPECT_EQ(ShowDistributionResult(), 0);
  auto a2 = titles(d.working.sideA, d.working.countA), b2 = titles(d.working.sideB, d.working.countB);
  // One side may come out in its old order, so a change on either is enough. The sorted comparison
  // below shows that no track changed sides.
  EXPECT_TRUE(a2 != a || b2 != b);
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(a2), sorted(a));
  EXPECT_EQ(sorted(b2), sorted(b));
  EXPECT_TRUE(Shown("< ラベル印刷イメージ表示(改行数無視) >"_sj));
  EXPECT_TRUE(Shown("Ａ面"_sj));
}

TEST_F(ResultScreenTest, SplittingOneTrackPutsItOnSideA) {
  Tracks({100});
  Target(0, 0);
  // The blank answers the message of the failed first run; then the F8 menu's choice 2 splits the
  // single track.
  device.PushKeys({' ', KeyCode(FKey(8)), '2', KeyCode(FKey(10))});
  EXPECT_EQ(ShowDistributionResult(), 0);
  EXPECT_FALSE(Shown("Program error!"));
  EXPECT_TRUE(Shown("[ ２分割結果   ]"_sj));
  EXPECT_TRUE(Shown("ABの差"_sj));
  EXPECT_EQ(distribution_state().working.countA, 1);
  EXPECT_EQ(distribution_state().working.countB, 0);
}

}  // namespace
}  // namespace velm
