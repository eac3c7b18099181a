#pragma once
// What the registration screen's database list and the database picker share: the
// relayout of a list window, the go-to by extraction, and the picker's list for the
// registration screen's run_database_list.

#include "screens/list_view.h"
#include "ui/key_table.h"

namespace velm {

// `v` laid out as `layout`, keeping its place and jump target, over the whole database.
void relayout_database_list(ListView& v, const ListView& layout);
// f･5: the extraction dialog in go-to mode, then the list placed on the database position
// of the entry chosen (Stay when none was).
KeyStep go_to_extracted();
// The picker's key table, over its list as it is now.
KeyTable picker_keys();
// The picker's list loop: key::RETURN with a record taken, key::ESC when left.
int run_picker_list();

}  // namespace velm
