#pragma once
// The three label print settings screens with the four presets.

#include "core/distribution_result.h"
#include "print/label_printer.h"

namespace velm {

extern const char* const LABEL_PRESET_NAMES[4];

// fromPrintQuestion: the screens were opened from the label print question of the result
// screen, so F3 prints and SHIFT+F3 / CTRL+F3 show the label image of `result`.
int EditLabelSettings(int fromPrintQuestion, const DistributionResult* result = nullptr);

}  // namespace velm
