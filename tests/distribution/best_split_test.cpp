// The exact best split against a brute-force enumeration of every assignment.
#include "distribution/best_split.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velm {
namespace {

struct Reference {
  bool found = false, inside = false;
  int unrecorded = 0;
  int64_t distance = 0, difference = 0;
  uint32_t maskA = 0, maskB = 0;
};

// The order of preference, written out plainly.
bool RefBetter(const Reference& x, const Reference& y) {
  if (!y.found) return true;
  if (x.inside != y.inside) return x.inside;
  if (x.inside && x.unrecorded != y.unrecorded) return x.unrecorded < y.unrecorded;
  if (!x.inside && x.distance != y.distance) return x.distance < y.distance;
  if (x.difference != y.difference) return x.difference < y.difference;
  for (int p = 0; p < 32; ++p) {  // the earliest track where side A differs
    bool inX = x.maskA >> p & 1, inY = y.maskA >> p & 1;
    if (inX != inY) return inX;
  }
  for (int p = 0; p < 32; ++p) {
    bool inX = x.maskB >> p & 1, inY = y.maskB >> p & 1;
    if (inX != inY) return inX;
  }
  return false;
}

// Every assignment of the first m tracks (3^m), the held ones kept on their sides; a side
// that records counts its leader and a gap between each two of its tracks.
Reference BruteForce(const std::vector<int32_t>& t, int m, const SplitRules& r) {
  Reference best;
  int combos = 1;
  for (int i = 0; i < m; ++i) combos *= 3;
  for (int c = 0; c < combos; ++c) {
    Reference x;
    int64_t a = 0, b = 0;
    int code = c;
    int countA = 0, countB = 0;
    bool allowed = true;
    x.unrecorded = static_cast<int>(t.size()) - m;
    for (int p = 0; p < m; ++p, code /= 3) {
      int side = code % 3;  // 0 A, 1 B, 2 not recorded
      if (p < r.heldA && side != 0) allowed = false;
      if (p >= r.heldA && p < r.heldA + r.heldB && side != 1) allowed = false;
      if (side == 0) a += t[p], x.maskA |= 1u << p, ++countA;
      if (side == 1) b += t[p], x.maskB |= 1u << p, ++countB;
      if (side == 2) ++x.unrecorded;
    }
    if (!allowed) continue;
    if (countA > 0) a += r.padding.leader + int64_t{r.padding.gap} * (countA - 1);
    if (countB > 0) b += r.padding.leader + int64_t{r.padding.gap} * (countB - 1);
    auto dist = [&](int64_t v) { return v < r.low ? r.low - v : v > r.high ? v - r.high : 0; };
    x.found = true;
    x.inside = dist(a) == 0 && dist(b) == 0;
    x.distance = dist(a) + dist(b);
    x.difference = std::llabs(a - b);
    if (RefBetter(x, best)) best = x;
  }
  return best;
}

Reference BruteForceWithRules(const std::vector<int32_t>& t, const SplitRules& r) {
  const int n = static_cast<int>(t.size());
  if (r.registrationOrderFirst)
    for (int m = std::min(r.firstCount, n); m <= n; ++m) {
      Reference x = BruteForce(t, m, r);
      if (x.found && x.inside) return x;
    }
  return BruteForce(t, n, r);
}

TEST(BestSplitTest, AgreesWithEveryAssignmentTried) {
  struct Case {
    int window;
    bool plusOnly;
    int heldA, heldB;
    bool registrationOrderFirst;
  } cases[] = {
      {0, false, 0, 0, false},  {10, false, 0, 0, false}, {60, false, 0, 0, false}, {10, true, 0, 0, false},
      {60, true, 0, 0, false},  {10, false, 1, 0, false}, {10, false, 2, 1, false}, {10, false, 0, 0, true},
      {60, true, 1, 1, true},   {0, true, 0, 0, true},
  };
  uint32_t seed = 7;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  int compared = 0;
  for (const Case& c : cases) {
    for (int n = 1; n <= 12; ++n) {
      for (int round = n <= 10 ? 0 : 4; round < 7; ++round) {
        // The last three rounds draw from two lengths only: many splits tie in quality and
        // the order of the tracks on side A decides.
        std::vector<int32_t> times;
        for (int i = 0; i < n; ++i) times.push_back(round >= 4 ? (next(2) ? 150 : 300) : 120 + next(300));
        int64_t total = 0;
        for (int32_t t : times) total += t;
        // Round 4's target is out of reach, round 5's between what the lengths can make, so
        // the nearest split is searched among many ties; round 6's window begins past all
        // the tracks together, where the most even split of them all is nearest.
        const int32_t target = round == 6   ? static_cast<int32_t>(total) + c.window + 1
                               : round == 4 ? static_cast<int32_t>(total)
                               : round == 5 ? static_cast<int32_t>(total / 2 + 75)
                               : round % 2  ? static_cast<int32_t>(total / 2)
                                            : 300 + next(900);
        SplitRules r;
        r.low = c.plusOnly ? target : target - c.window;
        r.high = target + c.window;
        r.heldA = std::min(c.heldA, n);
        r.heldB = std::min(c.heldB, n - r.heldA);
        r.registrationOrderFirst = c.registrationOrderFirst;
        r.firstCount = 1;
        const Reference want = BruteForceWithRules(times, r);
        const BestSplit got = FindBestSplit(times, r);
        SCOPED_TRACE(testing::Message() << "n=" << n << " window=" << c.window << " plus=" << c.plusOnly
                                        << " held=" << c.heldA << "/" << c.heldB << " order=" << c.registrationOrderFirst
                                        << " target=" << target);
        ASSERT_EQ(got.found, want.found);
        EXPECT_EQ(got.inside, want.inside);
        EXPECT_EQ(got.maskA, want.maskA);
        EXPECT_EQ(got.maskB, want.maskB);
        EXPECT_EQ(got.unrecorded, want.unrecorded);
        EXPECT_EQ(got.difference, want.difference);
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 760);
}

// With a leader and gaps: a leader as long as a gap, longer, shorter, or without gaps;
// times of 0 s among them, whose sides are empty in time only.
TEST(BestSplitTest, AgreesWithEveryAssignmentTriedWithSilence) {
  struct Case {
    int window;
    bool plusOnly;
    int heldA, heldB;
    bool registrationOrderFirst;
  } cases[] = {
      {0, false, 0, 0, false}, {10, false, 0, 0, false}, {60, true, 0, 0, false}, {10, false, 1, 0, false},
      {10, false, 0, 2, false}, {10, false, 2, 1, false}, {10, false, 0, 0, true}, {60, true, 1, 1, true},
  };
  const SidePadding paddings[] = {{3, 3}, {6, 2}, {1, 5}, {4, 0}, {0, 4}, {30, 30}};
  uint32_t seed = 11;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  int compared = 0, oneSided = 0;
  for (const SidePadding& padding : paddings) {
    for (const Case& c : cases) {
      for (int n = 1; n <= 9; ++n) {
        for (int round = 0; round < 6; ++round) {
          std::vector<int32_t> times;
          for (int i = 0; i < n; ++i)
            times.push_back(round == 5 ? (next(3) == 0 ? 0 : 150) : round >= 3 ? (next(2) ? 150 : 300) : 120 + next(300));
          int64_t total = 0;
          for (int32_t t : times) total += t;
          const int32_t target = round == 4   ? static_cast<int32_t>(total) + c.window + 40
                                 : round == 3 ? static_cast<int32_t>(total / 2 + 75)
                                 : round == 2 ? 100 + next(200)  // below most sides of two tracks
                                 : round % 2  ? static_cast<int32_t>(total / 2) + padding.leader
                                              : 300 + next(900);
          SplitRules r;
          r.low = c.plusOnly ? target : target - c.window;
          r.high = target + c.window;
          r.heldA = std::min(c.heldA, n);
          r.heldB = std::min(c.heldB, n - r.heldA);
          r.registrationOrderFirst = c.registrationOrderFirst;
          r.firstCount = 1;
          r.padding = padding;
          const Reference want = BruteForceWithRules(times, r);
          const BestSplit got = FindBestSplit(times, r);
          SCOPED_TRACE(testing::Message() << "n=" << n << " round=" << round << " leader=" << padding.leader
                                          << " gap=" << padding.gap << " window=" << c.window << " held=" << c.heldA
                                          << "/" << c.heldB << " order=" << c.registrationOrderFirst
                                          << " target=" << target);
          ASSERT_EQ(got.found, want.found);
          EXPECT_EQ(got.inside, want.inside);
          EXPECT_EQ(got.maskA, want.maskA);
          EXPECT_EQ(got.maskB, want.maskB);
          EXPECT_EQ(got.unrecorded, want.unrecorded);
          EXPECT_EQ(got.distance, want.distance);
          EXPECT_EQ(got.difference, want.difference);
          // The shown result measured the same way agrees with the search.
          const BestSplit measured = MeasureSplit(times, r, got.maskA, got.maskB);
          EXPECT_EQ(CompareQuality(measured, got), 0);
          ++compared;
          oneSided += (got.maskA == 0) != (got.maskB == 0);
        }
      }
    }
  }
  EXPECT_EQ(compared, 6 * 8 * 9 * 6);
  EXPECT_GT(oneSided, 0);  // best splits that record on one side only were among them
}

// Tracks of no time with a leader and no gap: two ways to split that give the same totals
// may differ in whether a side records at all, and neither may be lost.
TEST(BestSplitTest, TracksOfNoTimeWithALeaderAreNotLost) {
  struct Case {
    std::vector<int32_t> times;
    int32_t low, high, leader;
  } cases[] = {
      {{0, 150, 0}, -42, 158, 2},
      {{0, 0, 0, 150, 300}, -28, 72, 2},
      {{0, 0, 150, 300, 0, 0}, -9, 91, 5},
  };
  for (const Case& c : cases) {
    SplitRules r;
    r.low = c.low;
    r.high = c.high;
    r.padding = {c.leader, 0};
    const Reference want = BruteForceWithRules(c.times, r);
    const BestSplit got = FindBestSplit(c.times, r);
    EXPECT_EQ(got.maskA, want.maskA) << c.times.size();
    EXPECT_EQ(got.maskB, want.maskB) << c.times.size();
    EXPECT_EQ(got.unrecorded, want.unrecorded) << c.times.size();
  }
}

TEST(BestSplitTest, EighteenTracksAndTheShownResultsQuality) {
  std::vector<int32_t> times = {245, 312, 198, 420, 275, 301, 188, 356, 233, 290, 264, 319, 207, 341, 228, 296, 252, 310};
  SplitRules r;
  r.low = 1795;
  r.high = 1805;
  BestSplit best = FindBestSplit(times, r);
  ASSERT_TRUE(best.found);
  EXPECT_TRUE(best.inside);
  // A split that leaves everything out is worse, and by its distance outside the window.
  BestSplit nothing = MeasureSplit(times, r, 0, 0);
  EXPECT_GT(CompareQuality(nothing, best), 0);
  EXPECT_EQ(SecondsGained(nothing, best), 2 * 1795);
  EXPECT_EQ(CompareQuality(MeasureSplit(times, r, best.maskA, best.maskB), best), 0);
}

}  // namespace
}  // namespace velm
