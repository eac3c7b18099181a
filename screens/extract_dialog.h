#pragma once
#include <functional>
// The extraction dialog (kind, key and the key's text or date range), the latest-data
// query of the distribution screen, and the sort menu.

#include "database/search.h"

namespace velm {

// The condition asked, then the extraction list in `listMode` (pick, mark or go to) over
// what it found. *key RETURN when a condition was entered, ESC otherwise; *result gets the
// query with chosenEntry/listResult.
int extract_dialog(ExtractionListMode listMode, int* key, ExtractSpec* result);
// The latest data of a kind (0-4, 5 all) within a period (0-3), shown in the extraction
// list's information form. 0, or the extraction's error.
int latest_data_query(int latestKind, int latestRange);
// Sorts `count` slots of a list by the chosen key; the KeyCode that closed the menu.
int sort_menu(int column, int row, int kind, int count, bool reverse, int* choice);

// The extraction in its mark mode, then each marked entry that holds a record handed to
// `take` in order, until `take` says no more (false). False when the user cancelled.
bool take_marked_extraction(const std::function<bool(const CdRecord&)>& take);

}  // namespace velm
