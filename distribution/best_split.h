#pragma once
// The best possible split of a tape's tracks over side A, side B and not recorded, found
// exactly under the optimiser's settings, beside the randomised distribution.
//
// The order of preference: both sides inside the window with the fewest tracks left
// unrecorded; then the smallest distance outside the window (both sides' distances
// added); then the smallest difference between the side totals; then the earliest tracks
// on side A.

#include <cstdint>
#include <vector>

#include "distribution/distribution.h"
#include "distribution/side_padding.h"

namespace velm {

// A split and its measures: whether there is one, whether both sides are inside the
// window, and how many tracks it leaves unrecorded.
struct BestSplit {
  bool found = false;
  bool inside = false;
  int unrecorded = 0;
  int64_t distance = 0;    // outside the window, both sides added
  int64_t difference = 0;  // |A - B|
  uint32_t maskA = 0, maskB = 0;  // bit p: track p (0-based) on the side
  int considered = 0;             // tracks taken part (registration order first: a prefix)
};

// What the search needs to know of the settings.
struct SplitRules {
  int32_t low = 0, high = 0;  // the acceptance window of each side
  int heldA = 0, heldB = 0;   // tracks 0..heldA-1 on side A, the next heldB on side B
  bool registrationOrderFirst = false;
  int firstCount = 1;  // registration order first: the shortest prefix tried
  SidePadding padding;  // a side counts its leader and a gap between each two tracks
};
// The rules of the optimiser's settings for `count` tracks, the target and the silence of
// each side.
SplitRules RulesFromSettings(const DistributionSettings& s, int count, int32_t target, const SidePadding& padding = {});

// The best split of the times (at most 18), each side measured with its silence.
BestSplit FindBestSplit(const std::vector<int32_t>& times, const SplitRules& rules);
// The same measures for a given split (the shown result), with the sides' silence.
BestSplit MeasureSplit(const std::vector<int32_t>& times, const SplitRules& rules, uint32_t maskA, uint32_t maskB);
// < 0 when x is better than y, 0 when they are as good (side A's tracks aside), > 0 else.
int CompareQuality(const BestSplit& x, const BestSplit& y);
// The seconds the best split gains over a shown one: the distance outside the window when
// either is outside, else the difference between the sides. 0 when nothing is gained.
int64_t SecondsGained(const BestSplit& shown, const BestSplit& best);

// The working result laid out from a split of the input set.
void ApplyBestSplit(const DistributionResult& input, const BestSplit& split, DistributionResult* w);

}  // namespace velm
