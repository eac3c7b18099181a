#pragma once
// The main menu: the four work areas and the way out.

namespace velm {

// The menu's entries, in their order (digits 1 to 5).
extern const char* const MAIN_MENU_ENTRIES[5];

// 1 to leave: at once with the quiet-screen setting, else after the exit question.
int AskExit();
// The menu loop; returns when the user leaves.
void RunMainMenu();

}  // namespace velm
