#pragma once
// The distribution result screen: the optimiser run with a shuffle number the user steps,
// the tape length, the plain distributions, side shuffles, printing, labels, the text
// listing and the write-back into the working set.

#include <string>

#include "distribution/distribution.h"

namespace velm {

// The distribution engine's state kept for the run: the working copy of the settings, the
// generator (its draws go on from one result screen to the next and into the working set's
// shuffle) and the last run's results, which the label settings reach from the print question.
DistributionState& distribution_state();
// That state as at the program's start.
void ResetDistributionStateForTesting();

// The result screen on distribution_state(), with the settings and the silence of the
// recording settings taken afresh: 0 normally (also for an empty working set, with nothing
// drawn), -1 when the working set cannot be read.
int ShowDistributionResult();
// One optimised run on `d`, as the result screen makes it (the caller seeds the generator):
// rows 2-21 blanked, the run with its wait notice, the targets line on row 1 from column
// 24, the report from row 2 and, for a run that failed, its message. Returns the ResultCode.
int RunAndShowDistribution(DistributionState& d);
// The tape length menu; 1 when a length was chosen (`working` and the stored settings then
// hold its target).
int ChooseTapeLength(DistributionSettings& working);
// Only while data files are written unscrambled (-NOTCIPHER): the listing of `result`
// under a name the user gives; otherwise nothing happens. 0, or the file error.
int distribution_text_export(const DistributionResult& result);

// When the total of the working set (with the silence of `padding` over both sides) is
// below twice the low end of a side's window (the target with ＋, the target less the
// allowed difference with ＋－), no split can fill both sides: the line that says so in
// numbers ("合計 59:34 < 2×30:00"); else "".
std::string ShortTotalReason(const DistributionResult& input, const DistributionSettings& s,
                             const SidePadding& padding = {});

}  // namespace velm
