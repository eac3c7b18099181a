#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "distribution/distribution.h"
#include "distribution/optimiser_steps.h"
#include "distribution/report.h"
#include "distribution/shuffle.h"
#include "storage/data_file.h"
#include "tests/distribution/optimiser_fixture.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class OptimiserTest : public test::OptimiserFixture {
 protected:
  // The run and its report, as the result screen makes them, without the drawing.
  int Run(uint32_t seed) {
    SeedRandom(state, seed);
    device.PushKey(' ');  // closes a result message, if one comes
    int code = RunDistribution(state);
    Report report;
    BuildReport(state.settings, state.input, &state.working, code, true, &report);
    device.script.clear();
    return code;
  }
};

// The generator is Microsoft C's rand(): seeded with 1 it gives 41, 18467, 6334, 26500 ...
TEST_F(OptimiserTest, GeneratorSequence) {
  SeedRandom(state, 1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464,
                          5705, 28145, 23281, 16827, 9961, 491, 2995, 11942, 4827, 5436};
  for (int e : expected) EXPECT_EQ(DrawRandom(state), e);
}

TEST_F(OptimiserTest, PickPositionsDrawOrder) {
  uint8_t flags[MAX_TAPE_TRACKS];
  SeedRandom(state, 1);
  // 41 % 4 = 1; 18467 % 4 = 3.
  ASSERT_EQ(PickPositions(state, 4, 2, 0, flags), 0);
  EXPECT_EQ(std::vector<int>(flags, flags + 4), (std::vector<int>{0, 1, 0, 1}));
  // 6334 % 4 = 2, 26500 % 4 = 0, 19169 % 4 = 1.
  ASSERT_EQ(PickPositions(state, 4, 3, 0, flags), 0);
  EXPECT_EQ(std::vector<int>(flags, flags + 4), (std::vector<int>{1, 1, 1, 0}));
  SeedRandom(state, 1);
  // 41 % 2 = 1, 18467 % 2 = 1 (taken; its neighbour 0 is free), so both; then with three
  // positions 6334 % 3 = 1 (free), 26500 % 3 = 1 (taken, 2 free).
  ASSERT_EQ(PickPositions(state, 2, 2, 0, flags), 0);
  EXPECT_EQ(std::vector<int>(flags, flags + 2), (std::vector<int>{1, 1}));
  ASSERT_EQ(PickPositions(state, 3, 2, 0, flags), 0);
  EXPECT_EQ(std::vector<int>(flags, flags + 3), (std::vector<int>{0, 1, 1}));
  // 19169 % 3 = 2, 15724 % 3 = 1, 11478 % 3 = 0: the third draw finds 0 free.
  ASSERT_EQ(PickPositions(state, 3, 3, 0, flags), 0);
  EXPECT_EQ(std::vector<int>(flags, flags + 3), (std::vector<int>{1, 1, 1}));
  SeedRandom(state, 1);
  for (int i = 0; i < 5; ++i) DrawRandom(state);
  ASSERT_EQ(PickPositions(state, 4, 1, 0, flags), 0);  // 15724 % 4 = 0
  EXPECT_EQ(flags[0], 1);
  // Held positions with forceLeading: held >= n still makes one draw (11478 % 4 = 2).
  Settings().forceLeading = 1;
  ASSERT_EQ(PickPositions(state, 4, 2, 2, flags), 0);
  EXPECT_EQ(std::vector<int>(flags, flags + 4), (std::vector<int>{1, 1, 1, 0}));
  EXPECT_EQ(DrawRandom(state), 29358);  // exactly one draw was made
  ASSERT_EQ(PickPositions(state, 3, 3, 3, flags), 0);  // all held: no draw
  EXPECT_EQ(DrawRandom(state), 26962);
  ASSERT_EQ(PickPositions(state, 4, 0, 2, flags), 0);  // n <= 0 marks nothing
  EXPECT_EQ(flags[0], 0);
}

TEST_F(OptimiserTest, WindowBelowTheTargetOnlyWithoutPlusOnly) {
  // 295 + 300 = 595 lies below the target of 600: a side only without plus-only.
  Tracks({295, 300, 600});
  Settings().targetSeconds = 600;
  Settings().effectiveDifference = 10;
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    LoadDistributionSettings(&state.settings);
    Settings().targetSeconds = 600;
    Settings().effectiveDifference = 10;
    Settings().plusOnly = 0;
    EXPECT_EQ(Run(seed), RESULT_OK) << seed;
    EXPECT_EQ(CountSidesOutside(state.settings, state.working), 0) << seed;
    LoadDistributionSettings(&state.settings);
    Settings().targetSeconds = 600;
    Settings().effectiveDifference = 10;
    Settings().plusOnly = 1;
    EXPECT_NE(Run(seed), RESULT_OK) << seed;
  }
}

// Side B's search when every side-B position is held: no runs, side B keeps the rest.
TEST_F(OptimiserTest, AFullyHeldSideBIsNotSearched) {
  Tracks({600, 300, 300, 300});
  Settings().forceLeading = 1;
  Settings().startCountB = 18;
  Settings().targetSeconds = 600;
  Settings().effectiveDifference = 0;
  EXPECT_EQ(Run(1), OUTSIDE_WINDOW);
  EXPECT_EQ(A(), (std::vector<int>{600}));
  EXPECT_EQ(B(), (std::vector<int>{300, 300, 300}));
  EXPECT_TRUE(NR().empty());
}

// ESC in side B's search: side B is the i candidates tested, not the one more that a held
// count added to the pick.
TEST_F(OptimiserTest, EscapeInSideBKeepsTheCandidatesTested) {
  Tracks({100, 100, 100, 100, 100});
  Settings().sideAOptimiseOff = 1;
  Settings().forceLeading = 1;
  Settings().startCountB = 2;
  Settings().targetSeconds = 1000;
  Settings().effectiveDifference = 0;
  state.pollKey = [] { return int{key::ESC}; };
  EXPECT_EQ(Run(1), INTERRUPTED);
  EXPECT_EQ(state.working.countB, 1);
  EXPECT_EQ(state.working.countA + state.working.countB +
                state.working.countNotRecorded,
            5);
}

// ESC in a side-B search that cannot succeed (every track alone is above the window) is
// seen as in any other, and the interrupted attempt's candidates are side B.
TEST_F(OptimiserTest, EscapeInAHopelessSideBSearchInterruptsIt) {
  Tracks({100, 3000, 3000, 3000});
  Settings().targetSeconds = 100;
  Settings().effectiveDifference = 0;
  int polls = 0;
  state.pollKey = [&polls] { return ++polls == 5 ? int{key::ESC} : 0; };
  EXPECT_EQ(Run(1), INTERRUPTED);
  EXPECT_EQ(A(), (std::vector<int>{100}));
  EXPECT_GE(B().size(), 1u);
  EXPECT_EQ(A().size() + B().size() + NR().size(), 4u);
}

// An attempt that found no side A is never kept as the best balance: the best balance of a
// failed run is always a consistent result.
TEST_F(OptimiserTest, TheBestBalanceIsAlwaysAConsistentResult) {
  Tracks({31, 27, 112, 22});
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    LoadDistributionSettings(&state.settings);
    Settings().effectiveDifference = 30;
    Settings().plusOnly = 1;
    Settings().startCountA = 2;
    device.frames.clear();
    Run(seed);
    EXPECT_FALSE(Shown("Program error!")) << seed;
    EXPECT_EQ(CheckResultLists(state.input, state.working), 0) << seed;
  }
}

TEST_F(OptimiserTest, OptimiseOffTakesTheLeadingTracks) {
  Tracks({100, 200, 300, 400, 500, 600, 700, 800});
  Settings().optimiseOff = 1;
  Settings().startCountA = 5;
  Settings().targetSeconds = 1500;
  Settings().effectiveDifference = 0;
  EXPECT_EQ(Run(2), OUTSIDE_WINDOW);  // 1500 | 2100: only the window check decides
  EXPECT_EQ(A(), (std::vector<int>{100, 200, 300, 400, 500}));
  EXPECT_EQ(B(), (std::vector<int>{600, 700, 800}));
  Settings().targetSeconds = 0;  // half of 3600 = 1800: side B is 2100, still outside
  EXPECT_EQ(Run(2), OUTSIDE_WINDOW);
}

TEST_F(OptimiserTest, SideAWithoutOptimisingIsTheFirstPick) {
  Tracks({100, 200, 300, 400});
  Settings().sideAOptimiseOff = 1;
  Settings().startCountA = 2;
  Settings().targetSeconds = 400;
  Settings().effectiveDifference = 0;
  DistributionState& d = state;
  ComputeTarget(d.settings, &d.input);
  d.working = d.input;
  SeedRandom(state, 1);
  // One search: 41%4=1 and 18467%4=3 give tracks 2 and 4 (600 s), taken without a test;
  // side B is searched from tracks 1 and 3 and finds 100 + 300.
  EXPECT_EQ(SearchSideA(d, &d.working), RESULT_OK);
  EXPECT_EQ(A(), (std::vector<int>{200, 400}));
  EXPECT_EQ(B(), (std::vector<int>{100, 300}));
  // The report keeps side A as it is, although side B starts with the earlier track.
  FinaliseResult(d.settings, d.input, &d.working, RESULT_OK);
  EXPECT_EQ(A(), (std::vector<int>{200, 400}));
  EXPECT_EQ(Run(1), Run(1));
  EXPECT_EQ(A().size(), 2u);
}

TEST_F(OptimiserTest, PlainDistributions) {
  Tracks({240, 100, 100, 40});
  DistributionState& d = state;
  d.working = d.input;
  SplitInTwo(d.input, &d.working);
  EXPECT_EQ(A(), (std::vector<int>{240}));
  EXPECT_EQ(B(), (std::vector<int>{100, 100, 40}));
  NoDistribution(d.input, &d.working);
  EXPECT_EQ(A(), (std::vector<int>{240, 100, 100, 40}));
  EXPECT_TRUE(B().empty());
  Tracks({100, 300, 100, 100});  // ties: the first smallest difference wins
  d.working = d.input;
  SplitInTwo(d.input, &d.working);
  EXPECT_EQ(A(), (std::vector<int>{100, 300}));
}

TEST_F(OptimiserTest, EveryShuffleNumberIsRepeatableAndConsistent) {
  Tracks({245, 312, 187, 290, 402, 198, 260, 333, 221, 276, 305, 199});
  Settings().targetSeconds = 1500;
  Settings().effectiveDifference = 30;
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    state = DistributionState{};
    LoadDistributionSettings(&state.settings);
    Settings().targetSeconds = 1500;
    Settings().effectiveDifference = 30;
    ASSERT_EQ(LoadInputSet(&state.input), 0);
    int first = Run(seed);
    auto a = A(), b = B(), nr = NR();
    state = DistributionState{};
    LoadDistributionSettings(&state.settings);
    Settings().targetSeconds = 1500;
    Settings().effectiveDifference = 30;
    ASSERT_EQ(LoadInputSet(&state.input), 0);
    EXPECT_EQ(Run(seed), first) << seed;
    EXPECT_EQ(A(), a) << seed;
    EXPECT_EQ(B(), b) << seed;
    EXPECT_EQ(NR(), nr) << seed;
    EXPECT_EQ(first, RESULT_OK) << seed;
    int totalA = 0, totalB = 0;
    for (int t : a) totalA += t;
    for (int t : b) totalB += t;
    EXPECT_TRUE(InsideWindow(state.settings, totalA, 1500)) << totalA;
    EXPECT_TRUE(InsideWindow(state.settings, totalB, 1500)) << totalB;
    EXPECT_EQ(a.size() + b.size() + nr.size(), 12u);
    EXPECT_EQ(CheckResultLists(state.input, state.working), 0);
  }
}

// The report is data: what each line is, where it goes from the report's corner, its text
// and the registration number after it; the difference line shares its row with the
// heading of the tracks not recorded.
TEST_F(OptimiserTest, TheReportIsLinesInTheirPlaces) {
  Tracks({100, 200, 300, 400, 500});
  Settings().targetSeconds = 500;
  Settings().effectiveDifference = 0;
  SeedRandom(state, 1);
  const int code = RunDistribution(state);
  ASSERT_EQ(code, RESULT_OK);
  Report report;
  ASSERT_EQ(BuildReport(state.settings, state.input, &state.working, code, true, &report), 0);
  using K = ReportLineKind;
  const std::vector<std::tuple<K, int, int, std::string>> expected = {
      {K::HEADING, 0, 0, ""},  {K::TRACK, 0, 1, "   1"}, {K::TRACK, 0, 2, "   4"}, {K::HEADING, 0, 3, ""},
      {K::TRACK, 0, 4, "   5"}, {K::DIFFERENCE, 9, 5, ""}, {K::HEADING, 0, 5, ""}, {K::TRACK, 0, 6, "   2"},
      {K::TRACK, 0, 7, "   3"}};
  std::vector<std::tuple<K, int, int, std::string>> shape;
  for (const ReportLine& l : report.lines) shape.emplace_back(l.kind, l.column, l.row, l.registration);
  EXPECT_EQ(shape, expected);
  EXPECT_EQ(report.lines[0].text, "A面"_sj);
  EXPECT_EQ(report.lines[1].text.substr(0, 5), " 1 T1");
  EXPECT_EQ(report.lines[5].text, std::string(50, ' ') + "ABの差     0:00"_sj);
  EXPECT_EQ(report.lines[6].text, "未収録"_sj);
  EXPECT_FALSE(report.registrationOrderFailed);

  const std::vector<ReportLine> targets = TargetLines(state.settings, state.working);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0].text, "目標=[    8:20]"_sj);
  EXPECT_EQ(targets[1].column, 18);
  EXPECT_EQ(targets[1].text, "有効=[    0:00]"_sj);

  const std::vector<ReportLine> plain = PlainListLines(state.settings, state.input);
  ASSERT_EQ(plain.size(), 6u);
  EXPECT_EQ(plain[4].row, 4);
  EXPECT_EQ(plain[4].registration, "   5");
  EXPECT_EQ(plain[5].kind, K::TOTAL);
  EXPECT_EQ(plain[5].row, 5);
  EXPECT_NE(plain[5].text.find("総時間"_sj), std::string::npos);
}

TEST_F(OptimiserTest, CheckResultListsCatchesBrokenLists) {
  Tracks({100, 200, 300});
  DistributionState& d = state;
  d.working = d.input;
  NoDistribution(d.input, &d.working);
  EXPECT_EQ(CheckResultLists(d.input, d.working), 0);
  d.working.sideA[2] = 2;  // the same track twice
  device.PushKey('y');
  EXPECT_EQ(CheckResultLists(d.input, d.working), 6);
  EXPECT_TRUE(Shown("Program error!(code=5)"));
  d.working.countA = 2;
  device.PushKey('y');
  EXPECT_EQ(CheckResultLists(d.input, d.working), 6);
  EXPECT_TRUE(Shown("Program error!(code=4)"));
}

TEST_F(OptimiserTest, PermutationsAndSideShuffles) {
  int16_t one[1] = {};
  SeedRandom(state, 1);
  RandomPermutation(state, 1, 1, one);
  EXPECT_EQ(one[0], 0);
  for (int n = 2; n <= 18; ++n) {
    int16_t out[18] = {};
    RandomPermutation(state, 1, n, out);
    std::set<int> seen(out, out + n);
    EXPECT_EQ(seen.size(), static_cast<size_t>(n));
    bool identity = true;
    for (int j = 0; j < n; ++j) identity = identity && out[j] == j;
    EXPECT_FALSE(identity) << n;
  }
  Tracks({100, 200, 300, 400, 500});
  DistributionState& d = state;
  d.working = d.input;
  NoDistribution(d.input, &d.working);
  auto before = A();
  ShuffleSide(d, SHUFFLE_SIDE_A, &d.working);
  auto once = A();
  ShuffleSide(d, SHUFFLE_SIDE_A, &d.working);
  auto twice = A();
  EXPECT_NE(once, before);
  EXPECT_NE(twice, once);
  EXPECT_EQ(std::multiset<int>(twice.begin(), twice.end()), std::multiset<int>(before.begin(), before.end()));
  SeedRandom(state, 9);
  ShuffleSide(d, SHUFFLE_SIDE_B, &d.working);  // an empty side draws nothing
  EXPECT_EQ(DrawRandom(state), [] { uint32_t s = 9 * 214013u + 2531011u; return static_cast<int>((s >> 16) & 0x7FFF); }());
}

TEST_F(OptimiserTest, ShuffleWorkingSetCompactsWithoutLosingARecord) {
  for (int slot : {1, 4, 9, 17}) {
    CdRecord r;
    ClearRecord(&r);
    std::snprintf(r.barcode, sizeof r.barcode, "S%d", slot);
    r.inUse = 1;
    PutListRecord(SHUF, slot, r);
  }
  std::vector<std::string> orders;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(ShuffleWorkingSet(state), 0);
    std::string order;
    std::multiset<std::string> found;
    for (int slot = 0; slot < 18; ++slot) {
      CdRecord r;
      GetListRecord(SHUF, slot, &r);
      EXPECT_EQ(r.inUse != 0, slot < 4) << slot;
      if (r.inUse) {
        found.insert(r.barcode);
        order += r.barcode;
      }
    }
    EXPECT_EQ(found, (std::multiset<std::string>{"S1", "S4", "S9", "S17"}));
    orders.push_back(order);
  }
  EXPECT_NE(orders[0], orders[1]);
}

TEST_F(OptimiserTest, ApplyResultRewritesTheWorkingSetInResultOrder) {
  Tracks({100, 200, 300, 400, 500});
  Settings().targetSeconds = 500;
  Settings().effectiveDifference = 0;
  ASSERT_EQ(Run(1), RESULT_OK);
  DistributionState& d = state;
  ASSERT_EQ(ApplyResultToWorkingSet(&d.input, &d.working), 0);
  std::vector<int> times;
  for (int slot = 0; slot < 18; ++slot) {
    CdRecord r;
    GetListRecord(SHUF, slot, &r);
    if (r.inUse) times.push_back(r.time);
  }
  EXPECT_EQ(times, (std::vector<int>{100, 400, 500, 200, 300}));
  EXPECT_EQ(d.input.records[2].time, 500);
  EXPECT_EQ(d.working.sideB[0], 3);
}

TEST_F(OptimiserTest, SettingsBlockRoundTrips) {
  uint8_t bytes[64];
  for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(i * 37);
  DistributionSettings s;
  DecodeDistributionSettings(bytes, &s);
  uint8_t again[64];
  EncodeDistributionSettings(s, again);
  EXPECT_EQ(std::memcmp(bytes, again, 64), 0);
  DecodeDistributionSettings(system_control().DistributionSettings(), &s);
  EXPECT_EQ(s.startCountA, 1);
  EXPECT_EQ(s.plusOnly, 1);
  EXPECT_EQ(s.effectiveDifference, 5);
  EXPECT_EQ(s.targetSeconds, 0);
}

}  // namespace
}  // namespace velm
