#pragma once
// What the system settings screens share: the title line and the leave question.

#include <functional>

#include "ui/key_table.h"

namespace velm {

// The screen's title at column 2, row 2 in the title colour.
void DrawSettingsTitle(const char* text);
// The leave question at `row`: `save` writes the working copy back and returns the file
// result; Q reads the settings file again when a save failed before. Returns -1 to stay,
// else the screen's result.
int AskSettingsLeave(int row, bool* saveFailed, const std::function<int()>& save);
// What the leave question's answer makes of the form: -1 stays, else it leaves with it.
KeyStep LeaveStepOf(int answer);

}  // namespace velm
