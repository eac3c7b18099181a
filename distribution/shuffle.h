#pragma once
// Other track orders: within one side of a result, or of the whole working set. Both draw
// from the optimiser's generator without seeding it.

#include <cstdint>

#include "distribution/distribution.h"

namespace velm {

// A permutation of 0..n-1 that is never the identity (for n > 1); out must be zeroed.
void RandomPermutation(DistributionState& d, int firstFree, int n, int16_t* out);
void ShuffleSide(DistributionState& d, int side, DistributionResult* w);
// Reorders the 18 slots of the working set and moves the used ones to the front.
int ShuffleWorkingSet(DistributionState& d);

}  // namespace velm
