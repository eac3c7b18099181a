#pragma once
// The match list: the database records a code or a title matched, to choose from, add
// beside, or delete.

#include "core/cd_record.h"
#include "database/search.h"

namespace velm {

// The match list over query->listCount matches, at query->listColumn/listRow, in
// query->listMode. Sets chosenEntry and listResult (a MatchResult of that mode).
int match_list(SearchSpec* query, const CdRecord& keyRecord);
// The match list in `mode` over the matches just collected (search_state().matchCount),
// at the record page's place, with the screen under it saved and restored; as match_list.
int match_list_over_page(SearchSpec* query, MatchListMode mode, const CdRecord& key);

}  // namespace velm
