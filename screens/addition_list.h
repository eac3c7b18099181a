#pragma once
// The addition list: the records waiting to go into the database (typed, imported or
// extracted), edited and registered (LIST_EDIT) or picked from (LIST_PICK).

#include "screens/list_view.h"

namespace velm {

// The addition list at (column, row) in `mode`: 0 with *entry its cursor's entry and
// *result how it was left, or -1 when the list cannot be loaded (in pick mode: when it is
// not loaded).
int addition_list(int column, int row, ListMode mode, int* entry, ListResult* result);

}  // namespace velm
