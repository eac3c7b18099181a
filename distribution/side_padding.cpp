/*
 * Corrects the leader and gap to tape time, then adds them to track totals in 64-bit arithmetic.
 */
#include "distribution/side_padding.h"

#include "core/correction.h"

namespace velm {
SidePadding PaddingOnTape(int32_t leaderSeconds, int32_t gapSeconds) {
  return SidePadding{ApplyCorrection(CORRECT_FORWARD, leaderSeconds), ApplyCorrection(CORRECT_FORWARD, gapSeconds)};
}

int64_t PaddedSideTotal(const SidePadding& p, int64_t trackTotal, int tracks) {
  if (tracks <= 0) return trackTotal;
  return trackTotal + p.leader + int64_t{p.gap} * (tracks - 1);
}

int64_t PaddedTapeTotal(const SidePadding& p, int64_t trackTotal, int tracks) {
  if (tracks <= 1) return PaddedSideTotal(p, trackTotal, tracks);
  // Each side has one gap fewer than tracks: five tracks split 2 and 3 need 1 + 2 = 3 gaps.
  return trackTotal + 2 * int64_t{p.leader} + int64_t{p.gap} * (tracks - 2);
}

}  // namespace velm
