#pragma once
// The database list: the registration screen behind "ﾃﾞｰﾀ  登録" and the picker other
// screens choose a database record from.

#include "core/cd_record.h"
#include "screens/list_view.h"

namespace velm {

// 0 when left normally, -1 when a list could not be loaded, or the status of the reload
// after a failed save.
int data_registration_screen();
// Enter or f･10 with a record taken, ESC or f･1 when cancelled, -1 when the database list
// cannot be loaded. position < 0 keeps the place of the last use.
int pick_database_record(int position, int* chosen, CdRecord* record);
int run_database_list(ListMode mode);
// The key table of a mode of the list (its command bar and HELP come from it).
KeyTable database_list_keys(ListMode mode);
// SHIFT+DEL: the record at p goes to the deletion list and the slots behind close up.
int delete_and_close(int p);

}  // namespace velm
