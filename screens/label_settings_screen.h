#pragma once
// The three label print settings screens with the four presets, and the interactive start
// of a label print.

#include "core/distribution_result.h"
#include "print/label_printer.h"

namespace velm {

extern const char* const LABEL_PRESET_NAMES[4];

// fromPrintQuestion: the screens were opened from the label print question of the result
// screen, so F3 prints and SHIFT+F3 / CTRL+F3 show the label image of `result`.
int EditLabelSettings(int fromPrintQuestion, const DistributionResult* result = nullptr);

// The label date of the run (negative: not set).
CalendarDate& label_date();
// Question, title and date entry as the settings ask, then PrintLabels in the wait box.
void StartLabelPrint(LabelSettings* s, const DistributionResult& result);
// The same without the question: title and date as the settings ask, then the print.
void PrintLabelsAsking(LabelSettings* s, const DistributionResult& result);
// Form `form` (0 to 2) of the labels as text on the screen, until RETURN, ESC, SPACE, F1
// or F10.
int ShowLabelImage(const LabelSettings& s, const DistributionResult& result, CalendarDate labelDate, int form);

}  // namespace velm
