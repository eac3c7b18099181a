#pragma once
// The add-file menu of the main menu and the CSV import into the addition list.

namespace velm {

int add_file_menu();
int text_import();

}  // namespace velm
