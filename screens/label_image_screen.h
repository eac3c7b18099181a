#pragma once
// The label image: a form of the labels as text on the screen.

#include "core/distribution_result.h"
#include "print/label_printer.h"

namespace velm {

// A form of the labels as text on the screen, until RETURN, ESC, SPACE, F1 or F10; 0.
int ShowLabelImage(const LabelSettings& s, const DistributionResult& result, CalendarDate labelDate, LabelForm form);

}  // namespace velm
