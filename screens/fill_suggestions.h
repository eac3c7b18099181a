#pragma once
// "What else fits on this tape": the database tracks whose corrected time fits into the
// time still free on the tape, closest fit first, and the pair of tracks that fills it
// best, offered from the distribution screen.

#include <cstdint>
#include <vector>

#include "core/cd_record.h"
#include "distribution/distribution.h"

namespace velm {

struct FillCandidate {
  int position = 0;      // in the database list
  PlayingTime time = 0;  // corrected forward, as it would enter the working set
};

// 2 x (target + window) - the total of the used slots.
int64_t FreeTapeTime(int32_t targetSeconds, int32_t effectiveDifference, int64_t usedTotal);
// The database records that fit into `freeTime`, leaving out those already in the working
// set (same barcode and position on the disc); the closest fit first.
std::vector<FillCandidate> FindSingleFits(int64_t freeTime, const std::vector<CdRecord>& workingSet);
// The two candidates whose times add up closest to `freeTime` without passing it; false
// when no two fit together.
bool FindBestPair(const std::vector<FillCandidate>& fits, int64_t freeTime, FillCandidate* first,
                  FillCandidate* second);

// The window behind SHIFT+f･7: true when a track was added to the working set. A tape
// length chosen on the way goes into `workingSettings` as well as into the stored settings.
bool fill_suggestions(DistributionSettings& workingSettings);

}  // namespace velm
