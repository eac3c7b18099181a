// What else fits on a tape: the free time, the single tracks that fit and the best pair.
#include "distribution/what_fits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/correction.h"
#include "distribution/best_split.h"

namespace velm {
namespace {

class WhatFitsTest : public ::testing::Test {
 protected:
  // The database: one record a time, barcodes 490, 491, ..., each the first track of its disc.
  void Database(std::initializer_list<int> times) {
    for (int t : times) {
      CdRecord r;
      ClearRecord(&r);
      std::snprintf(r.barcode, sizeof r.barcode, "49%zu", database.size());
      r.inUse = 1;
      r.time = t;
      r.trackPosition = 1;
      database.push_back(r);
    }
  }
  std::vector<FillCandidate> Fits(int64_t freeTime, const std::vector<CdRecord>& working, double ratio = 1.0) {
    return FindSingleFits(freeTime, database, ratio, working);
  }
  static std::vector<int> Times(const std::vector<FillCandidate>& fits) {
    std::vector<int> out;
    for (const auto& f : fits) out.push_back(f.time);
    return out;
  }
  std::vector<CdRecord> database;
};

TEST_F(WhatFitsTest, TheFreeTimeIsBothSidesWithTheirWindowLessWhatIsUsed) {
  struct Case {
    int target, window;
    int64_t used, free;
  } cases[] = {{1800, 5, 3000, 610}, {1800, 0, 3600, 0}, {1350, 30, 0, 2760}, {1800, 5, 4000, -390}};
  for (const Case& c : cases) EXPECT_EQ(FreeTapeTime(c.target, c.window, c.used), c.free) << c.target;
}

TEST_F(WhatFitsTest, SingleTracksThatFitClosestFirstWithoutThoseAlreadyOnTheTape) {
  Database({300, 200, 250, 90, 400, 250});
  EXPECT_EQ(Times(Fits(300, {})), (std::vector<int>{300, 250, 250, 200, 90}));
  EXPECT_EQ(Fits(300, {})[1].position, 2);  // of equal times the earlier record
  // The track already in the working set (same barcode and position) is left out.
  CdRecord present = database[0];
  EXPECT_EQ(Times(Fits(300, {present})), (std::vector<int>{250, 250, 200, 90}));
  EXPECT_TRUE(Fits(80, {}).empty());
  EXPECT_TRUE(Fits(0, {}).empty());
}

TEST_F(WhatFitsTest, TimesAreCorrectedBeforeTheyAreFitted) {
  Database({1000});
  const double ratio = CorrectionRatio(3600, 3000);  // 1.2: 1000 s take 1200 on the tape
  EXPECT_TRUE(Fits(1100, {}, ratio).empty());
  ASSERT_EQ(Fits(1200, {}, ratio).size(), 1u);
  EXPECT_EQ(Fits(1200, {}, ratio)[0].time, 1200);
}

// A record not in use is no candidate, whatever its time.
TEST_F(WhatFitsTest, RecordsNotInUseAreLeftOut) {
  Database({100, 200});
  database[1].inUse = 0;
  EXPECT_EQ(Times(Fits(300, {})), (std::vector<int>{100}));
}

TEST_F(WhatFitsTest, TheBestPairComesClosestWithoutPassingTheFreeTime) {
  struct Case {
    std::vector<int> times;
    int64_t free;
    bool found;
    int sum;
  } cases[] = {
      {{100, 200, 300, 400}, 650, true, 600},
      {{100, 200, 300, 400}, 700, true, 700},
      {{100, 250, 260}, 360, true, 360},
      {{500, 600}, 1000, false, 0},
      {{300}, 1000, false, 0},
  };
  for (const Case& c : cases) {
    std::vector<FillCandidate> fits;
    for (size_t i = 0; i < c.times.size(); ++i) fits.push_back({static_cast<int>(i), c.times[i]});
    FillCandidate a, b;
    bool found = FindBestPair(fits, c.free, &a, &b);
    EXPECT_EQ(found, c.found) << c.free;
    if (found) {
      EXPECT_EQ(a.time + b.time, c.sum) << c.free;
      EXPECT_NE(a.position, b.position);
    }
  }
}

// With silence the tape also holds both leaders and the gaps of both sides: the free time
// is what one more track may take with the gap (or the leader) it brings.
TEST_F(WhatFitsTest, TheFreeTimeLeavesRoomForTheSilence) {
  const SidePadding p{2, 3};
  EXPECT_EQ(FreeTapeTime(900, 0, 0, 0, p), 1800 - 2);                // one side, one leader
  EXPECT_EQ(FreeTapeTime(900, 0, 500, 1, p), 1800 - 500 - 4);        // both sides' leaders
  EXPECT_EQ(FreeTapeTime(900, 0, 1395, 3, p), 1800 - 1395 - 4 - 6);  // and two gaps
  EXPECT_EQ(FreeTapeTime(1800, 5, 3000, 4, SidePadding{}), 610);     // no silence: as before
  EXPECT_EQ(SecondTrackSilence(0, p), 2);  // the second track starts the other side
  EXPECT_EQ(SecondTrackSilence(1, p), 3);
  EXPECT_EQ(SecondTrackSilence(5, p), 3);
  EXPECT_EQ(SecondTrackSilence(5, SidePadding{}), 0);
}

// What fits and the best split count the same tape: a track of exactly the free time lets
// every track be recorded inside the window (when the times allow such a split), and one
// second more does not.
TEST_F(WhatFitsTest, WhatFitsAgreesWithTheBestSplit) {
  const SidePadding p{2, 3};
  SplitRules r;  // 15:00 a side, no difference allowed
  r.low = r.high = 900;
  r.padding = p;
  // 450 + 445 with a leader and a gap make 900; 500 and the new track do as well.
  const int64_t free = FreeTapeTime(900, 0, 450 + 445 + 500, 3, p);
  ASSERT_EQ(free, 395);
  std::vector<int32_t> times = {450, 445, 500, static_cast<int32_t>(free)};
  BestSplit best = FindBestSplit(times, r);
  EXPECT_TRUE(best.inside);
  EXPECT_EQ(best.unrecorded, 0);
  times.back() = static_cast<int32_t>(free + 1);
  best = FindBestSplit(times, r);
  EXPECT_FALSE(best.inside && best.unrecorded == 0);
  // A pair after two tracks: the pair may take the free time less the second one's gap.
  const int64_t pairFree = FreeTapeTime(900, 0, 895, 2, p) - SecondTrackSilence(2, p);
  ASSERT_EQ(pairFree, 895);
  std::vector<FillCandidate> fits = {{0, 500}, {1, 395}, {2, 396}};
  FillCandidate a, b;
  ASSERT_TRUE(FindBestPair(fits, pairFree, &a, &b));
  EXPECT_EQ(a.time + b.time, 895);
  best = FindBestSplit({450, 445, a.time, b.time}, r);
  EXPECT_TRUE(best.inside);
  EXPECT_EQ(best.unrecorded, 0);
}

}  // namespace
}  // namespace velm
