// Silence on the tape beside the tracks: a side counts as its leader, its tracks and a gap
// between each two of them, in the runs, the splits, the report and the free time. With no
// gap and no leader every plan is the one it always was (the results of fixed sets and
// seeds, held here as they were before silence counted).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/correction.h"
#include "distribution/best_split.h"
#include "distribution/distribution.h"
#include "distribution/optimiser_steps.h"
#include "distribution/report.h"
#include "distribution/side_padding.h"
#include "storage/system_control.h"
#include "tests/distribution/optimiser_fixture.h"

namespace velm {
namespace {

class SidePaddingTest : public test::OptimiserFixture {
 protected:
  // One fixed case: the tracks and the settings it changes.
  struct Case {
    std::vector<int> times;
    int target, window;
    int plusOnly = 1, startA = 1, startB = 1, forceLeading = 0, registrationOrder = 0, sideAOff = 0;
  };
  void Prepare(const Case& c) {
    state = DistributionState{};
    LoadDistributionSettings(&state.settings);
    ClearListFrom(SHUF, 0);
    int slot = 0;
    for (int t : c.times) {
      CdRecord r;
      ClearRecord(&r);
      std::snprintf(r.title, sizeof r.title, "T%d", slot + 1);
      r.time = t;
      r.inUse = 1;
      ASSERT_EQ(PutListRecord(SHUF, slot++, r), 0);
    }
    ASSERT_EQ(LoadInputSet(&state.input), 0);
    DistributionSettings& s = state.settings;
    s.targetSeconds = c.target;
    s.effectiveDifference = c.window;
    s.plusOnly = static_cast<int16_t>(c.plusOnly);
    s.startCountA = static_cast<int16_t>(c.startA);
    s.startCountB = static_cast<int16_t>(c.startB);
    s.forceLeading = static_cast<int16_t>(c.forceLeading);
    s.registrationOrderFirst = static_cast<int16_t>(c.registrationOrder);
    s.sideAOptimiseOff = static_cast<int16_t>(c.sideAOff);
  }
  // FNV-1a of the texts of report lines (with their rows when `rows`).
  static uint64_t Checksum(const std::vector<ReportLine>& lines, bool rows) {
    uint64_t hash = 1469598103934665603ull;
    for (const ReportLine& l : lines)
      for (char ch : l.text + l.registration + (rows ? std::to_string(l.row) : ""))
        hash = (hash ^ static_cast<uint8_t>(ch)) * 1099511628211ull;
    return hash;
  }
  static std::string Join(const std::vector<int>& v) {
    std::string s;
    for (int x : v) s += std::to_string(x) + ",";
    return s;
  }
  // The run of one seed as the result screen makes it, in one line: the code, the sides'
  // times, the generator's state after it and a checksum of the report's lines.
  std::string Summary(uint32_t seed) {
    SeedRandom(state, seed);
    device.PushKey(' ');
    const int code = RunDistribution(state);
    Report report;
    BuildReport(state.settings, state.input, &state.working, code, true, &report);
    device.script.clear();
    const uint64_t hash = Checksum(report.lines, true);
    char text[64];
    std::snprintf(text, sizeof text, "|%u|%d|%016llx", state.random, state.input.target,
                  static_cast<unsigned long long>(hash));
    return std::to_string(code) + "|" + Join(A()) + "|" + Join(B()) + "|" + Join(NR()) + text;
  }
};

const std::vector<int> kTwelve = {245, 312, 187, 290, 402, 198, 260, 333, 221, 276, 305, 199};

TEST_F(SidePaddingTest, WithoutSilenceTheRunsAreAsTheyWere) {
  const Case cases[] = {
      {kTwelve, 1500, 30},
      {{300, 300, 200}, 0, 0},
      {{100, 200, 300, 400, 500}, 500, 0},
      {{31, 27, 112, 22}, 0, 30, 1, 2},
      {{245, 312, 198, 420, 275, 301, 188, 356}, 900, 10, 1, 1, 1, 0, 1},
      {kTwelve, 1500, 20, 1, 2, 1, 1},
      {kTwelve, 0, 5, 0},
      {{100, 200, 300, 400}, 400, 0, 1, 2, 1, 0, 0, 1},
  };
  // Code | side A | side B | not recorded | generator | target | report, for seeds 1-3.
  const char* const expected[] = {
      "0|245,312,187,260,305,199,|290,402,333,221,276,|198,|327835830|1500|4d22057f3bf111b8",
      "0|245,187,198,260,333,305,|312,290,402,221,276,|199,|3028937952|1500|1531a8ae01235c6c",
      "0|245,312,187,198,260,305,|290,402,333,221,276,|199,|3380291230|1500|f60a00eabbec1338",
      "1|300,300,200,|||2198482029|400|cebfb3d8839f0c25",
      "1|300,300,200,|||2198482029|400|cebfb3d8839f0c25",
      "1|300,300,200,|||2198482029|400|cebfb3d8839f0c25",
      "0|100,400,|500,|200,300,|196285776|500|a3da7e075c7a8ab7",
      "0|200,300,|500,|100,400,|4101313421|500|935d691f374fa843",
      "0|100,400,|500,|200,300,|3711373770|500|a3da7e075c7a8ab7",
      "4|31,27,22,|112,||2770867495|96|366d2f844200bf21",
      "4|31,27,22,|112,||3852039104|96|366d2f844200bf21",
      "4|31,27,22,|112,||721177807|96|366d2f844200bf21",
      "2|245,301,356,|312,198,420,275,188,||153628609|900|72a66afb574d1c85",
      "2|245,301,356,|312,198,420,275,188,||153628609|900|72a66afb574d1c85",
      "2|245,301,356,|312,198,420,275,188,||153628609|900|72a66afb574d1c85",
      "0|245,312,187,198,260,305,|290,402,333,276,199,|221,|2771013161|1500|3343f7ff741a0614",
      "0|245,312,402,333,221,|187,290,198,260,276,305,|199,|3892895637|1500|881d54925cdf5374",
      "0|245,312,187,290,260,221,|402,198,333,276,305,|199,|306156247|1500|1f47710d0f93141f",
      "0|245,187,198,260,221,305,199,|312,290,402,333,276,||3439315128|1614|98eeaf80986571bb",
      "0|245,187,402,198,276,305,|312,290,260,333,221,199,||2056074198|1614|84a994e258bd0d2e",
      "0|245,198,260,333,276,305,|312,187,290,402,221,199,||289132221|1614|a0a77af866aa67aa",
      "0|100,300,|400,|200,|2146787367|400|1410a11831374e0e",
      "0|100,300,|400,|200,|106763850|400|1410a11831374e0e",
      "3|200,300,|400,|100,|157255763|400|8b0eb0852952261d",
  };
  size_t k = 0;
  for (const Case& c : cases) {
    for (uint32_t seed = 1; seed <= 3; ++seed, ++k) {
      Prepare(c);
      EXPECT_EQ(Summary(seed), expected[k]) << "case " << k / 3 << " seed " << seed;
    }
  }
  EXPECT_EQ(k, sizeof expected / sizeof expected[0]);
}

TEST_F(SidePaddingTest, WithoutSilenceTheSplitsAreAsTheyWere) {
  const Case cases[] = {
      {kTwelve, 1500, 30},
      {{300, 300, 200}, 0, 0},
      {{100, 200, 300, 400, 500}, 500, 0},
      {{31, 27, 112, 22}, 0, 30, 1, 2},
      {{245, 312, 198, 420, 275, 301, 188, 356}, 900, 10, 1, 1, 1, 0, 1},
      {kTwelve, 1500, 20, 1, 2, 1, 1},
      {kTwelve, 0, 5, 0},
  };
  // The best split's sides (bit masks), tracks left out, distance and difference | side A
  // of the split in two | the plain list.
  const char* const expected[] = {
      "14f|e90|1|0|0|245,312,187,290,402,198,|34796c4b313339b6",
      "1|2|1|200|0|300,|d5b651268cc6c9c0",
      "9|6|1|0|0|100,200,300,|e7afe46a44ffcfa9",
      "b|4|0|16|32|31,27,|3813fed1b4a52604",
      "83|68|2|3|4|245,312,198,420,|c331aaaad2a1ddfc",
      "86b|694|1|0|1|245,312,187,290,402,198,|34796c4b313339b6",
      "5a3|a5c|0|0|0|245,312,187,290,402,198,|34796c4b313339b6",
  };
  size_t k = 0;
  for (const Case& c : cases) {
    Prepare(c);
    ComputeTarget(state.settings, &state.input);
    std::vector<int32_t> times(c.times.begin(), c.times.end());
    const BestSplit best = FindBestSplit(times, RulesFromSettings(state.settings, state.input.count, state.input.target));
    state.working = state.input;
    SplitInTwo(state.input, &state.working);
    const uint64_t hash = Checksum(PlainListLines(state.settings, state.input), false);
    char text[160];
    std::snprintf(text, sizeof text, "%x|%x|%d|%lld|%lld|%s|%016llx", best.maskA, best.maskB, best.unrecorded,
                  static_cast<long long>(best.distance), static_cast<long long>(best.difference), Join(A()).c_str(),
                  static_cast<unsigned long long>(hash));
    EXPECT_EQ(text, std::string(expected[k])) << "case " << k;
    ++k;
  }
  EXPECT_EQ(k, sizeof expected / sizeof expected[0]);
}

TEST(SidePadding, ASideCountsItsLeaderItsTracksAndAGapBetweenEachTwo) {
  const SidePadding p{2, 3};
  EXPECT_EQ(PaddedSideTotal(p, 0, 0), 0);  // a side without tracks is not recorded
  EXPECT_EQ(PaddedSideTotal(p, 300, 1), 302);
  EXPECT_EQ(PaddedSideTotal(p, 600, 2), 605);
  EXPECT_EQ(PaddedSideTotal(p, 1000, 5), 1000 + 2 + 4 * 3);
  // Over both sides: two leaders, and a gap fewer than the tracks less one.
  EXPECT_EQ(PaddedTapeTotal(p, 0, 0), 0);
  EXPECT_EQ(PaddedTapeTotal(p, 300, 1), 302);
  EXPECT_EQ(PaddedTapeTotal(p, 600, 2), 604);
  EXPECT_EQ(PaddedTapeTotal(p, 1200, 4), 1200 + 4 + 2 * 3);
  EXPECT_EQ(PaddedSideTotal(SidePadding{}, 1234, 7), 1234);
  EXPECT_EQ(PaddedTapeTotal(SidePadding{}, 1234, 7), 1234);
}

TEST_F(SidePaddingTest, SilenceIsCorrectedAsATrackTimeIs) {
  BindCorrectionBlock(nullptr);
  EXPECT_EQ(PaddingOnTape(5, 30), (SidePadding{5, 30}));  // no correction set: ratio 1
  CorrectionBlock block;
  block.correctionRatio = CorrectionRatio(3600, 3000);  // 1.2
  BindCorrectionBlock(&block);
  const SidePadding p = PaddingOnTape(5, 30);
  EXPECT_EQ(p.leader, ApplyCorrection(1, 5));
  EXPECT_EQ(p.gap, ApplyCorrection(1, 30));
  EXPECT_EQ(p, (SidePadding{6, 36}));
  BindCorrectionBlock(&system_control().correction);
}

// Four tracks of 5:00 and a target of 10:05 with no allowed difference: two tracks, a
// leader of 2 s and a gap of 3 s make exactly 10:05 a side, and nothing else does.
TEST_F(SidePaddingTest, TheRunCountsTheLeaderAndTheGapsOfEachSide) {
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    Prepare({{300, 300, 300, 300}, 605, 0});
    state.padding = {2, 3};
    SeedRandom(state, seed);
    EXPECT_EQ(RunDistribution(state), RESULT_OK) << seed;
    EXPECT_EQ(A().size(), 2u) << seed;
    EXPECT_EQ(B().size(), 2u) << seed;
    EXPECT_TRUE(NR().empty()) << seed;
    EXPECT_EQ(PaddedSide(state.working, state.working.sideA, state.working.countA, state.padding), 605);
    EXPECT_EQ(CountSidesOutside(state.settings, state.working, state.padding), 0);
    EXPECT_EQ(CountSidesOutside(state.settings, state.working), 2);  // the tracks alone: 10:00
    // Without the silence no side can make 10:05.
    Prepare({{300, 300, 300, 300}, 605, 0});
    SeedRandom(state, seed);
    device.PushKey(' ');
    EXPECT_NE(RunDistribution(state), RESULT_OK) << seed;
    device.script.clear();
  }
}

// Six tracks of 200 s and a target of 600 s: three a side fit without gaps; with gaps of
// 5 s a side of three is 610 s, outside [600, 600] and inside [610, 610].
TEST_F(SidePaddingTest, TheWindowTestsTheSideWithItsGaps) {
  for (int target : {600, 610}) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      Prepare({{200, 200, 200, 200, 200, 200}, target, 0});
      state.padding = {0, 5};
      SeedRandom(state, seed);
      device.PushKey(' ');
      const int code = RunDistribution(state);
      device.script.clear();
      if (target == 600) {
        EXPECT_NE(code, RESULT_OK) << seed;
      } else {
        EXPECT_EQ(code, RESULT_OK) << seed;
        EXPECT_EQ(A().size(), 3u);
        EXPECT_EQ(B().size(), 3u);
      }
    }
  }
}

// Without a tape length the target is half of everything on the tape: the tracks, both
// leaders and the gaps of two sides.
TEST_F(SidePaddingTest, AnEqualSidesTargetIsHalfOfTheTapeWithItsSilence) {
  Prepare({{300, 300, 300, 300}, 0, 0});
  state.padding = {2, 3};
  ComputeTarget(state.settings, &state.input, state.padding);
  EXPECT_EQ(state.input.target, (1200 + 2 * 2 + 2 * 3) / 2);
  EXPECT_EQ(state.settings.autoTarget, 1);
  SeedRandom(state, 1);
  EXPECT_EQ(RunDistribution(state), RESULT_OK);
  EXPECT_EQ(state.input.target, 605);
  ComputeTarget(state.settings, &state.input);
  EXPECT_EQ(state.input.target, 600);
}

// The split in two balances the sides with their gaps: four short tracks against one long
// one are even without gaps, but with gaps of 40 s three against two are nearer.
TEST_F(SidePaddingTest, TheSplitInTwoBalancesTheSidesWithTheirSilence) {
  Prepare({{50, 50, 50, 50, 200}, 0, 0});
  state.working = state.input;
  SplitInTwo(state.input, &state.working);
  EXPECT_EQ(A(), (std::vector<int>{50, 50, 50, 50}));
  state.working = state.input;
  SplitInTwo(state.input, &state.working, SidePadding{0, 40});
  EXPECT_EQ(A(), (std::vector<int>{50, 50, 50}));
  EXPECT_EQ(B(), (std::vector<int>{50, 200}));
}

// The report's running totals of a side hold its leader and the gaps so far, and the
// difference line the difference of the sides so counted; the tracks not recorded count
// their times only.
TEST_F(SidePaddingTest, TheReportCountsTheSilenceOfEachSide) {
  Prepare({{100, 200, 300, 400}, 0, 0});
  const SidePadding p{2, 3};
  state.working = state.input;
  SplitInTwo(state.input, &state.working, p);  // 100+200+300 with 2+3+3 | 400 with 2
  Report report;
  ASSERT_EQ(BuildReport(state.settings, state.input, &state.working, RESULT_OK, true, &report, p), 0);
  std::vector<std::string> running;
  for (const ReportLine& l : report.lines)
    if (l.kind == ReportLineKind::TRACK) running.push_back(l.text.substr(66, 8));
  EXPECT_EQ(running, (std::vector<std::string>{"    1:42", "    5:05", "   10:08", "    6:42"}));
  const ReportLine& difference = report.lines[6];
  ASSERT_EQ(difference.kind, ReportLineKind::DIFFERENCE);
  EXPECT_EQ(difference.text.substr(difference.text.size() - 8), "    3:26");  // 608 - 402

  state.working = state.input;
  state.working.countA = 1;
  state.working.sideA[0] = 1;
  state.working.countB = 1;
  state.working.sideB[0] = 2;
  state.working.countNotRecorded = 2;
  state.working.notRecorded[0] = 3;
  state.working.notRecorded[1] = 4;
  ASSERT_EQ(BuildReport(state.settings, state.input, &state.working, OUTSIDE_WINDOW, false, &report, p), 0);
  running.clear();
  for (const ReportLine& l : report.lines)
    if (l.kind == ReportLineKind::TRACK) running.push_back(l.text.substr(66, 8));
  EXPECT_EQ(running, (std::vector<std::string>{"    1:42", "    3:22", "    5:00", "   11:40"}));

  // The plain list is one side: everything on side A with its leader and gaps.
  const std::vector<ReportLine> plain = PlainListLines(state.settings, state.input, p);
  ASSERT_EQ(plain.size(), 5u);
  EXPECT_EQ(plain[0].text.substr(66, 8), "    1:42");
  EXPECT_EQ(plain[3].text.substr(66, 8), "   16:51");
  EXPECT_EQ(plain[4].text.substr(plain[4].text.size() - 8), "   16:51");  // 1000 + 2 + 3 x 3
}

}  // namespace
}  // namespace velm
