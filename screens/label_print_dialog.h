#pragma once
// The interactive start of a label print: the question, the label title and date entry as
// the settings ask for them, and the print in the wait box.

#include "core/distribution_result.h"
#include "print/label_printer.h"

namespace velm {

// The label date of the run (negative: not set).
CalendarDate& label_date();
// Question, title and date entry as the settings ask, then PrintLabels in the wait box.
void StartLabelPrint(LabelSettings* s, const DistributionResult& result);
// The same without the question: title and date as the settings ask, then the print.
void PrintLabelsAsking(LabelSettings* s, const DistributionResult& result);

}  // namespace velm
