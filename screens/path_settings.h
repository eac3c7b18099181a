#pragma once
// The system path settings screen: the data folders of the settings record.

namespace velm {

// The characters a path may hold besides letters and digits.
extern const char PATH_CHARACTERS[];

// Edits the first four paths (the fifth is shown only): 0, or the result of a failed save
// or reload.
int EditPathSettings();

}  // namespace velm
