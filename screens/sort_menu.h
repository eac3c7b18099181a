#pragma once
// The sort menu of the record lists: the key (a SortKey) chosen from a small menu, then
// the list sorted by it.

namespace velm {

// Sorts `count` slots of list `kind` by the key chosen in the menu at (column, row),
// backwards when `reverse`; *choice gets the key. key::RETURN when sorted, key::ESC when
// the menu was left.
int sort_menu(int column, int row, int kind, int count, bool reverse, int* choice);

}  // namespace velm
