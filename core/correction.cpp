/*
 * Derives a correction ratio from two times and applies it to playing times, with either the
 * caller's ratio or that of the block g_block points to.
 */
#include "core/correction.h"

#include <climits>
#include <cmath>

namespace velm {
namespace {
const CorrectionBlock kNoCorrection;
const CorrectionBlock* g_block = &kNoCorrection;

// Clamps first, since converting an out-of-range double to an integer is undefined.
PlayingTime TruncateToPlayingTime(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<PlayingTime>(v);  // truncates toward zero
}
}  // namespace

double CorrectionRatio(PlayingTime reference, PlayingTime machine) {
  double r = reference, m = machine;
  if (m <= r) return r / m;
  return 2.0 - m / r;
}

// With ratio 1.25 and t 100, forward gives 125.5, cut to 125; reverse gives 74.5, cut to 74.
PlayingTime ApplyCorrectionWithRatio(double ratio, int direction, PlayingTime t) {
  if (ratio == 1.0) return t;
  if (direction == 1) return TruncateToPlayingTime(t * ratio + 0.5);
  return TruncateToPlayingTime((2.0 - ratio) * t - 0.5);
}

PlayingTime ApplyCorrection(int direction, PlayingTime t) {
  return ApplyCorrectionWithRatio(g_block->correctionRatio, direction, t);
}

// Only the pointer is kept, so the block must outlive its binding.
void BindCorrectionBlock(const CorrectionBlock* block) { g_block = block ? block : &kNoCorrection; }

}  // namespace velm
