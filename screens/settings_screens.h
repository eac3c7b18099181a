#pragma once
// The system settings menu and its screens: the modes, the directory paths, the machine
// correction times and the list printer.

namespace velm {

extern const char* const SETTINGS_MENU_ENTRIES[6];
extern const char PATH_CHARACTERS[];

// 0, or the nonzero result of a screen (a failed reload), which ends the program.
int RunSettingsMenu();
int EditModeSettings();
int EditPathSettings();
int EditCorrectionSettings();
int EditPrinterSettings();

}  // namespace velm
