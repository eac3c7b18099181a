#pragma once
// The database list: the registration screen behind "ﾃﾞｰﾀ  登録" (database_screen.cpp)
// and the picker other screens choose a database record from (database_picker.cpp).

#include "core/cd_record.h"
#include "screens/list_view.h"

namespace velm {

// The registration screen: 0 when left normally, -1 when a list could not be loaded, or
// the status of the reload after a failed save.
int data_registration_screen();
// The picker over the database list at `position` (< 0 keeps the place of the last use):
// key::RETURN with a record taken (*record, at *chosen), key::ESC when cancelled, -1 when
// the database list cannot be loaded.
int pick_database_record(int position, int* chosen, CdRecord* record);
// One run of the loop of the list of `mode` (the registration screen's or the picker's),
// already open: the value its leaving entry gave.
int run_database_list(ListMode mode);
// The key table of a mode of the list (its command bar and HELP come from it).
KeyTable database_list_keys(ListMode mode);
// SHIFT+DEL: the record at p goes to the deletion list and the slots behind close up.
int delete_and_close(int p);

}  // namespace velm
