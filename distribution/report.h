#pragma once
// The distribution result as lines of text: the targets line, the report per side with
// running totals, the plain list, and the consistency check that guards every report. The
// lines are data; the result screen draws them where they belong.

#include <string>
#include <vector>

#include "distribution/distribution.h"

namespace velm {

// What a line of a report is.
enum class ReportLineKind {
  TARGET,      // the target or the allowed difference, on the targets line
  HEADING,     // a section's heading: A面, B面 or 未収録
  TRACK,       // one track of a section or of the plain list
  DIFFERENCE,  // the difference between the sides' totals
  TOTAL,       // the total time of the plain list
};

// One line of a report: what it is, where it goes (columns and rows from the corner the
// report is drawn at), its text, and the registration number written right after the text
// ("" for none).
struct ReportLine {
  ReportLineKind kind = ReportLineKind::TRACK;
  int column = 0, row = 0;
  std::string text;
  std::string registration;
};

// A report's lines in the order they are drawn (a later line may overwrite the start of
// an earlier one on its row), and whether the registration order first was not kept: a
// recorded track registered after the first one left out, which the screen then tells.
struct Report {
  std::vector<ReportLine> lines;
  bool registrationOrderFailed = false;
};

// The targets line of `result`: the target, and the allowed difference 18 columns on.
std::vector<ReportLine> TargetLines(const DistributionSettings& s, const DistributionResult& result);
// The report of `result`: the result finalised (the tracks not taken part appended, and
// with `finalise` the lists in registration order), checked, and its sections with the
// difference line when `code` is RESULT_OK or OUTSIDE_WINDOW. The running totals and the
// difference of the two sides count the silence of `padding` (the tracks not recorded
// only their times). 0, or -1 after the error box of CheckResultLists (then *report is
// left empty).
int BuildReport(const DistributionSettings& s, const DistributionResult& input, DistributionResult* result, int code,
                bool finalise, Report* report, const SidePadding& padding = {});
// The input set as registered, one line a track, and its total time, as one side with the
// silence of `padding`.
std::vector<ReportLine> PlainListLines(const DistributionSettings& s, const DistributionResult& input,
                                       const SidePadding& padding = {});
// What CheckResultLists returns: the lists are sound, or they are broken (after the error box).
constexpr int LISTS_OK = 0, LISTS_BROKEN = 6;
// LISTS_OK when the three lists of `result` hold every track of `input` once; else the
// error box ("Program error!(code=N)", N the fault found) and LISTS_BROKEN.
int CheckResultLists(const DistributionResult& input, const DistributionResult& result);

}  // namespace velm
