// What else fits on a tape: the free time, the single tracks that fit and the best pair.
#include "distribution/what_fits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/correction.h"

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

}  // namespace
}  // namespace velm
