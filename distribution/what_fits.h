#pragma once
// What else fits on a tape: the database tracks whose corrected time fits into the time
// still free on the tape, closest fit first, and the pair of tracks that fills it best.

#include <cstdint>
#include <span>
#include <vector>

#include "core/cd_record.h"
#include "distribution/side_padding.h"

namespace velm {

// A database track that fits: its position in the database and its time corrected
// forward, as it would enter the working set.
struct FillCandidate {
  int position = 0;
  PlayingTime time = 0;
};

// The time one more track may take: 2 x (target + window) less what the `usedTracks`
// tracks of the used slots (times adding up to `usedTotal`) take on both sides with their
// silence, and less the silence the one more track brings (a gap, or a side's leader).
int64_t FreeTapeTime(int32_t targetSeconds, int32_t effectiveDifference, int64_t usedTotal, int usedTracks = 0,
                     const SidePadding& padding = {});
// The silence the second track of a pair brings beyond the first's, after `usedTracks`
// tracks: what the pair's times may take is the free time less this.
int64_t SecondTrackSilence(int usedTracks, const SidePadding& padding);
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
