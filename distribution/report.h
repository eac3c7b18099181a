#pragma once
// The distribution result on screen: the targets line, the report per side with running
// totals, the plain list, and the consistency check that guards every report.

#include "distribution/distribution.h"

namespace velm {

// Writes one formatted line at (column, row); in the quoted comma form a heading line is
// written with ";" in front.
void ReportLine(const DistributionSettings& s, int column, int row, bool heading, const char* text);
void ShowTargets(const DistributionSettings& s, int column, int row, const DistributionResult& result);
int ShowReport(const DistributionSettings& s, int column, int row, const DistributionResult& input,
               DistributionResult* result, int code, bool finalise);
void ShowPlainList(const DistributionSettings& s, int column, int row, const DistributionResult& input);
int CheckResultLists(const DistributionResult& input, const DistributionResult& result);

}  // namespace velm
