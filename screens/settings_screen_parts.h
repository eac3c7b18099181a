#pragma once
// What the settings screens share: the title line, the leave question and fields whose
// value is a word of the settings.

#include <cstdint>
#include <functional>

#include "ui/key_table.h"
#include "ui/settings_form.h"

namespace velm {

// The screen's title at column 2, row 2 in the title colour.
void DrawSettingsTitle(const char* text);
// The leave question at `row`: `save` writes the working copy back and returns the file
// result; Q reads the settings file again when a save failed before. Returns -1 to stay,
// else the screen's result.
int AskSettingsLeave(int row, bool* saveFailed, const std::function<int()>& save);
// What the leave question's answer makes of the form: -1 stays, else it leaves with it.
KeyStep LeaveStepOf(int answer);
// A field of `kind` on `row` whose value is the word at `value`, its label cell at `label`.
FormField WordField(FieldKind kind, FormPlace label, int row, int16_t* value);

}  // namespace velm
