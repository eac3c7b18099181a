#pragma once
// The plain-text listing of a distribution result: side A, side B and the tracks not
// recorded, one line a track, Shift-JIS, CR LF.
#include "distribution/distribution.h"

namespace velm {

// The listing of `result` written to `path`: 0, or the file error after the error box.
int write_distribution_text(const char* path, const DistributionResult& result);

}  // namespace velm
