#pragma once
// The extraction dialog (kind, key and the key's text or date range) and the latest-data
// query of the distribution screen, each showing the extraction list of what it found.

#include <functional>

#include "database/search.h"

namespace velm {

// The condition asked, then the extraction list in `listMode` (pick, mark or go to) over
// what it found. *key RETURN when a condition was entered, ESC otherwise; *result gets the
// query with chosenEntry/listResult.
int extract_dialog(ExtractionListMode listMode, int* key, ExtractSpec* result);
// The latest data of a kind (0-4, or ALL_KINDS) within a period (a LatestRange), shown in
// the extraction list's information form. 0, or the extraction's error.
int latest_data_query(int latestKind, int latestRange);

// The extraction in its mark mode, then each marked entry that holds a record handed to
// `take` in order, until `take` says no more (false). False when the user cancelled.
bool take_marked_extraction(const std::function<bool(const CdRecord&)>& take);

}  // namespace velm
