#pragma once
// The system settings menu: the modes, the machine correction times, the directory paths,
// the list printer and the label print, each opening its settings screen.

namespace velm {

// The menu's entries, in their order (digits 1 to 6).
extern const char* const SETTINGS_MENU_ENTRIES[6];

// The menu loop: 0, or the nonzero result of a screen (a failed reload), which ends the
// program.
int RunSettingsMenu();

}  // namespace velm
