#pragma once
// The add-file menu of the main menu and the CSV import into the addition list.

namespace velm {

// The add-file menu of the main menu, until its end entry or ESC: the last status of an
// entry (0, or the load or save error).
int add_file_menu();
// The CSV import into the addition list under an asked name, the list saved after it:
// 0, or the load or save error.
int text_import();

}  // namespace velm
