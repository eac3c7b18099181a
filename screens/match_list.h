#pragma once
// The match list: the database records a code or a title matched, to choose from, add
// beside, or delete.

#include "core/cd_record.h"
#include "database/search.h"

namespace velm {

// The match list over query->listCount matches, at query->listColumn/listRow, in
// query->listMode 0 (registration), 1 (distribution), 2 (code lookup) or 3 (deletion).
// Sets chosenEntry and listResult.
int match_list(SearchSpec* query, const CdRecord& keyRecord);

}  // namespace velm
