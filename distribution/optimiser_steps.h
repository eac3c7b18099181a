#pragma once
// The steps of the optimiser: the picks of positions, the searches of each side, the
// rotations between passes, the window tests and the finishing of a result. Only the
// distribution engine and its white-box tests include this header.

#include <cstdint>

#include "distribution/distribution.h"

namespace velm {

// Marks n of the positions 0..count-1 in `flags` by the generator's draws (with
// forceLeading the first `held` first, without a draw); 0, or -1 when a pick finds no free
// position.
int PickPositions(DistributionState& d, int count, int n, int held, uint8_t flags[MAX_TAPE_TRACKS]);
// One search of side A (and of side B from the rest) on *w: a ResultCode.
int SearchSideA(DistributionState& d, DistributionResult* w);
// The search of side B among w->sideB: a ResultCode (0 also when side B is empty).
int SearchSideB(DistributionState& d, DistributionResult* w);
// The last track that is not held moves in front of the other tracks that are not held.
void RotateTail(const DistributionSettings& s, DistributionResult* w);
// The last position of side B that is not held moves in front of the others not held.
void RotateSideB(const DistributionSettings& s, DistributionResult* w);
// How many of the two sides (0-2) lie outside the window of w.target, each counted with
// the silence of `padding`.
int CountSidesOutside(const DistributionSettings& s, const DistributionResult& w, const SidePadding& padding = {});
// With an automatic target, `w` kept as d.bestBalance when its sides differ least so far.
void KeepBestBalance(DistributionState& d, const DistributionResult& w);
// The passes of one run on *w (a rotation of the tracks between passes): a ResultCode.
int RunPass(DistributionState& d, const DistributionResult& input, DistributionResult* w);
// The tracks of `input` that took no part in the run appended to those not recorded.
void FinaliseResultTrailing(const DistributionResult& input, DistributionResult* w);
// The records renumbered side A, side B, not recorded, each list in registration order,
// and the sides swapped when side B holds the earlier first track (unless `code` or the
// settings keep side A as it was).
void FinaliseResultOrder(const DistributionSettings& s, const DistributionResult& input, DistributionResult* w,
                         int code);
// FinaliseResultTrailing, then FinaliseResultOrder.
void FinaliseResult(const DistributionSettings& s, const DistributionResult& input, DistributionResult* w, int code);

// Whether a side total lies inside the acceptance window of a target (with plusOnly from
// the target up, else on both sides of it).
bool InsideWindow(const DistributionSettings& s, int32_t total, int32_t target);
// The total time of the positions (1-based) `side[0..count)` of w.
int32_t SideTotal(const DistributionResult& w, const int16_t* side, int count);
// The same side's time with the silence of `padding`: its leader and its gaps.
int32_t PaddedSide(const DistributionResult& w, const int16_t* side, int count, const SidePadding& padding);

}  // namespace velm
