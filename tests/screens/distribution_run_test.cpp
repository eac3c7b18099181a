// The optimised run as the result screen makes it: the targets line, the report drawn
// from row 2 and the messages of a run that failed or was stopped.
#include <time.h>

#include <cstring>
#include <string>

#include "screens/result_screen.h"
#include "tests/distribution/optimiser_fixture.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class DistributionRunTest : public test::OptimiserFixture {
 protected:
  int Run(uint32_t seed) {
    SeedRandom(state, seed);
    device.PushKey(' ');  // closes a result message, if one comes
    int code = RunAndShowDistribution(state);
    device.script.clear();
    return code;
  }
};

// Worked by hand with the generator's sequence (41, 18467, 6334, 26500, ...): 100..500 s, target 500 s, difference 0, window
// [500, 500]. Side A: single tracks by 41%5=1 (200), 18467%5=2 (300), 6334%5=4 (500: in).
// Side B from 100, 200, 300, 400: ten single picks fail, then pairs: 16827%4=3 and
// 9961%4=1 give 200+400 (no), 491%4=3 and 2995%4=3 (taken, wraps to 0) give 100+400 = 500.
// The report puts side A first in registration order, so the sides are swapped.
TEST_F(DistributionRunTest, HandWorkedDistributionForShuffleOne) {
  Tracks({100, 200, 300, 400, 500});
  Settings().targetSeconds = 500;
  Settings().effectiveDifference = 0;
  EXPECT_EQ(Run(1), RESULT_OK);
  EXPECT_EQ(A(), (std::vector<int>{100, 400}));
  EXPECT_EQ(B(), (std::vector<int>{500}));
  EXPECT_EQ(NR(), (std::vector<int>{200, 300}));
  EXPECT_EQ(Text(3, 0, 2), " 1");
  EXPECT_NE(Text(2).find("A面"_sj), std::string::npos);
}

TEST_F(DistributionRunTest, TargetOfHalfTheTotalNotReachable) {
  Tracks({300, 300, 200});
  Settings().effectiveDifference = 0;
  EXPECT_EQ(Run(1), NO_SIDE_A);
  EXPECT_EQ(state.input.target, 400);
  EXPECT_EQ(Settings().autoTarget, 1);
  EXPECT_TRUE(Shown("最適化に失敗しました！"_sj));
  EXPECT_TRUE(Shown("何かキーを押して下さい。"_sj));
}

TEST_F(DistributionRunTest, ASideHoldingEveryTrack) {
  Tracks({100, 100, 100});
  Settings().targetSeconds = 1000;  // no subset reaches it; all tracks stay under target + difference
  Settings().effectiveDifference = 5;
  Settings().plusOnly = 0;
  EXPECT_EQ(Run(3), OUTSIDE_WINDOW);
  EXPECT_EQ(A().size() + B().size(), 3u);
  EXPECT_TRUE(A().empty() || B().empty());
  EXPECT_TRUE(Shown("有効秒差＋最適化に失敗しました！"_sj));
}

TEST_F(DistributionRunTest, EscapeInterruptsWithThePartialReport) {
  Tracks({300, 300, 200});
  Settings().effectiveDifference = 0;
  int polls = 0;
  state.pollKey = [&] { return ++polls == 3 ? key::ESC : 0; };
  EXPECT_EQ(Run(1), INTERRUPTED);
  EXPECT_TRUE(Shown("中断しました！"_sj));
  EXPECT_EQ(A().size() + B().size() + NR().size(), 3u);
  EXPECT_NE(Text(2).find("A面"_sj), std::string::npos);
  EXPECT_EQ(Text(2).find("ABの差"_sj), std::string::npos);
}

TEST_F(DistributionRunTest, EscapeFromTheKeyboardStopsTheSlowestRunQuickly) {
  Tracks({1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000});
  Settings().registrationOrderFirst = 1;
  Settings().targetSeconds = 1500;
  Settings().effectiveDifference = 0;
  device.PushTypedAhead(key::ESC);  // typed before the run: seen at the first look
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  EXPECT_EQ(Run(1), INTERRUPTED);
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds = (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  EXPECT_LT(seconds, 0.5);
  EXPECT_TRUE(Shown("中断しました！"_sj));
}

TEST_F(DistributionRunTest, RegistrationOrderFirstLeavesTheLaterTracksOut) {
  Tracks({200, 200, 200, 200, 900, 900});
  Settings().registrationOrderFirst = 1;
  Settings().targetSeconds = 400;
  Settings().effectiveDifference = 0;
  EXPECT_EQ(Run(1), RESULT_OK);
  EXPECT_EQ(A(), (std::vector<int>{200, 200}));
  EXPECT_EQ(B(), (std::vector<int>{200, 200}));
  EXPECT_EQ(NR(), (std::vector<int>{900, 900}));  // appended by the report
  EXPECT_FALSE(Shown("登録順優先に失敗しました！"_sj));
}

TEST_F(DistributionRunTest, ReportLinesAndDifference) {
  Tracks({100, 200, 300, 400, 500});
  std::strcpy(state.input.records[0].title, "とても長いタイトル名のテキストです"_sj);
  Settings().targetSeconds = 500;
  Settings().effectiveDifference = 0;
  ASSERT_EQ(Run(1), RESULT_OK);
  EXPECT_EQ(Text(1, 24, 15), "目標=[    8:20]"_sj);
  EXPECT_EQ(Text(1, 42, 15), "有効=[    0:00]"_sj);
  EXPECT_EQ(Text(2, 0, 3), "A面"_sj);
  // " 1 title(26) artist(26) time(8) total(8)  reg"
  EXPECT_EQ(Text(3, 0, 78), " 1 とても長いタイトル名のテキ ARTIST                         1:40     1:40   1"_sj);
  EXPECT_EQ(Text(4, 0, 78), " 2 T4                         ARTIST                         6:40     8:20   4");
  EXPECT_EQ(Text(5, 0, 3), "B面"_sj);
  EXPECT_EQ(Text(6, 0, 78), " 1 T5                         ARTIST                         8:20     8:20   5");
  EXPECT_EQ(Text(7, 9, 65), std::string(50, ' ') + "ABの差     0:00"_sj);
  EXPECT_EQ(Text(7, 0, 6), "未収録"_sj);
  EXPECT_EQ(Text(8, 0, 5), " 1 T2");
}

}  // namespace
}  // namespace velm
