#pragma once
// The match list: the database records a code or a title matched, to choose from, add
// beside, or delete.

#include "core/cd_record.h"
#include "database/search.h"

namespace velm {

// The match list over query->listCount matches, at query->listColumn/listRow, in
// query->listMode. Sets chosenEntry and listResult (a MatchResult of that mode).
int match_list(SearchSpec* query, const CdRecord& keyRecord);

}  // namespace velm
