#pragma once
// The machine-error correction ratio and the correction of playing times with it.

#include <cstdint>

#include "core/time_values.h"

namespace velm {

// The 32-byte correction block of the settings record: reference disc time, time on the
// user's machine, the ratio derived from them, and 16 reserved bytes.
struct CorrectionBlock {
  PlayingTime referenceDiscTime = 0;
  PlayingTime machineTime = 0;
  double correctionRatio = 1.0;
};

// R / M when M <= R, else 2 - M / R. Both must be > 0.
double CorrectionRatio(PlayingTime reference, PlayingTime machine);

// The directions of a correction: a disc's time to the deck's (as a track enters the
// working set), and back.
enum CorrectionDirection : int { CORRECT_REVERSE = 0, CORRECT_FORWARD = 1 };

// direction 1: forward (t * r + 0.5), anything else: reverse ((2 - r) * t - 0.5), both
// truncated toward zero; a ratio of exactly 1.0 returns t unchanged. The ratio is the one
// of the correction block that is bound below (the settings record's, in the program).
PlayingTime ApplyCorrection(int direction, PlayingTime t);
// The same with a ratio of the caller's.
PlayingTime ApplyCorrectionWithRatio(double ratio, int direction, PlayingTime t);

// The settings record binds its own block here when it is created; nullptr goes back to a
// block with ratio 1.0.
void BindCorrectionBlock(const CorrectionBlock* block);

}  // namespace velm
