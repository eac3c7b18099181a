#pragma once
// The extraction list: the records an extraction or the latest-data query found, shown,
// picked, marked or gone to.

#include "core/cd_record.h"
#include "database/search.h"

namespace velm {

// The extraction list in query->listMode over query->listCount entries; sets chosenEntry
// and listResult.
int extraction_list(ExtractSpec* query, const CdRecord& keyRecord);
// Whether the extraction list's entry carries a mark (mark mode).
bool is_marked(int entry);

}  // namespace velm
