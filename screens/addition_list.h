#pragma once
// The addition list: the records waiting to go into the database (typed, imported or
// extracted), edited and registered (mode 0) or picked from (mode 1).

namespace velm {

// mode 0 edit, 1 pick; *result 0 for a taken entry (pick) or a close (edit), 1 cancelled.
// -1 when the list cannot be loaded (in pick mode: when it is not loaded).
int addition_list(int column, int row, int mode, int* entry, int* result);

}  // namespace velm
