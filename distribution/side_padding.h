#pragma once
// The silence a side of a tape holds beside its tracks: a leader before its first track
// and a gap between each two of its tracks. The plan counts a side as its leader, its
// tracks and its gaps; a side without tracks is not recorded and counts nothing.

#include <cstdint>

#include "core/distribution_result.h"

namespace velm {

// The leader and the gap, given in real seconds, as the tape counts them: each corrected
// forward by the correction ratio, as a track's time is when it enters the working set.
SidePadding PaddingOnTape(int32_t leaderSeconds, int32_t gapSeconds);
// The time of a side of `tracks` tracks whose times add up to `trackTotal`: the leader,
// the tracks and one gap between each two of them; 0 for a side without tracks.
int64_t PaddedSideTotal(const SidePadding& p, int64_t trackTotal, int tracks);
// The time of `tracks` tracks spread over both sides of a tape (over one side when there
// is one track), their silence included; 0 for no track.
int64_t PaddedTapeTotal(const SidePadding& p, int64_t trackTotal, int tracks);

}  // namespace velm
