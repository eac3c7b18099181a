#pragma once
// The distribution result on the list printer.

#include "core/distribution_result.h"

namespace velm {

// The result's sides and the tracks not recorded, with the shuffle number in the header
// (none when 0): 0, or -1 when the printer could not be opened.
int PrintResult(const DistributionResult& result, int shuffleNumber);
// As many copies as the printer settings ask, stopping at the first that fails: 0, or -1.
int PrintResultCopies(const DistributionResult& result, int shuffleNumber);

}  // namespace velm
