#pragma once
// Other track orders: within one side of a result, or of the whole working set. Both draw
// from the optimiser's generator without seeding it.

#include <cstdint>

#include "distribution/distribution.h"

namespace velm {

// The side of a result that ShuffleSide reorders.
enum ShuffledSide { SHUFFLE_SIDE_A = 0, SHUFFLE_SIDE_B = 1 };

// A permutation of 0..n-1 into `out` (zeroed by the caller) that is never the identity
// (for n > 1); with firstFree 0 it starts from position 0 kept in its place.
void RandomPermutation(DistributionState& d, int firstFree, int n, int16_t* out);
// The tracks of one side of *w in another order (nothing for an empty side).
void ShuffleSide(DistributionState& d, ShuffledSide side, DistributionResult* w);
// Reorders the 18 slots of the working set and moves the used ones to the front; 0, or -1
// when a slot cannot be read or written.
int ShuffleWorkingSet(DistributionState& d);

}  // namespace velm
