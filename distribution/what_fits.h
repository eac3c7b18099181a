#pragma once
// What else fits on a tape: the database tracks whose corrected time fits into the time
// still free on the tape, closest fit first, and the pair of tracks that fills it best.

#include <cstdint>
#include <span>
#include <vector>

#include "core/cd_record.h"

namespace velm {

// A database track that fits: its position in the database and its time corrected
// forward, as it would enter the working set.
struct FillCandidate {
  int position = 0;
  PlayingTime time = 0;
};

// 2 x (target + window) - the total of the used slots.
int64_t FreeTapeTime(int32_t targetSeconds, int32_t effectiveDifference, int64_t usedTotal);
// The records of `database` in use whose time, corrected forward with `correctionRatio`,
// fits into `freeTime`, leaving out those already in the working set (same barcode and
// position on the disc); the closest fit first, of equal times the earlier record. A
// candidate's position is its index in `database`.
std::vector<FillCandidate> FindSingleFits(int64_t freeTime, std::span<const CdRecord> database, double correctionRatio,
                                          const std::vector<CdRecord>& workingSet);
// The two candidates whose times add up closest to `freeTime` without passing it; false
// when no two fit together.
bool FindBestPair(const std::vector<FillCandidate>& fits, int64_t freeTime, FillCandidate* first,
                  FillCandidate* second);

}  // namespace velm
