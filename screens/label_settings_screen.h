#pragma once
// The three label print settings screens with the four presets.

#include "core/distribution_result.h"
#include "print/label_printer.h"

namespace velm {

// The presets of the settings record: how many, and their names by number.
constexpr int LABEL_PRESET_COUNT = 4;
extern const char* const LABEL_PRESET_NAMES[LABEL_PRESET_COUNT];

// Where the screens are opened: from the settings menu, or from the label print question
// of the result screen, where F3 prints and SHIFT+F3 / CTRL+F3 show the label image of the
// result.
enum LabelSettingsOpener { FROM_SETTINGS_MENU = 0, FROM_PRINT_QUESTION = 1 };

// The screens, from screen 1: 0, or the result of a failed load, save or reload.
int EditLabelSettings(LabelSettingsOpener opener, const DistributionResult* result = nullptr);

}  // namespace velm
