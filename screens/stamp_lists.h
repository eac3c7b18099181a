#pragma once
// The two lists of stamped records: the deletion list (the records deleted from the
// database, with when) and the new-registration list (the records registered, with when),
// each looked through and cleared, or picked from.

#include "screens/list_view.h"

namespace velm {

// The deletion list at (column, row) in `mode`: 0 with *entry its cursor's entry and
// *result how it was left, or -1 when the list cannot be loaded.
int deletion_list(int column, int row, ListMode mode, int* entry, ListResult* result);
// The new-registration list, as deletion_list is.
int new_registration_list(int column, int row, ListMode mode, int* entry, ListResult* result);

// What sets one stamp list apart: its record list, row form, title (Shift-JIS) and the
// form of its printout.
struct StampListForm {
  int kind;
  RowFormat rows;
  const char* title;
  int printLine;
};
// The stamp list of `form`, as deletion_list describes it.
int run_stamp_list(const StampListForm& form, int column, int row, ListMode mode, int* entry, ListResult* result);

}  // namespace velm
