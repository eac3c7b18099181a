#pragma once
// The record lists beside the database list: matches of a code, the extraction result,
// the deletion and new-registration lists, the addition list, and the record viewer.

#include "core/cd_record.h"
#include "database/search.h"

namespace velm {

// The match list over query->listCount matches, at query->listColumn/listRow, in
// query->listMode 0 (registration), 1 (distribution), 2 (code lookup) or 3 (deletion).
// Sets chosenEntry and listResult.
int match_list(SearchSpec* query, const CdRecord& keyRecord);
// The extraction list in mode 1 (distribution view), 2 (pick), 3 (mark) or 4 (go to).
int extraction_list(ExtractSpec* query, const CdRecord& keyRecord);
bool is_marked(int entry);
// mode 0 edit, 1 pick; *result 0 for a taken entry (pick) or a close (edit), 1 cancelled.
// -1 when the list cannot be loaded.
int deletion_list(int column, int row, int mode, int* entry, int* result);
int new_registration_list(int column, int row, int mode, int* entry, int* result);
int addition_list(int column, int row, int mode, int* entry, int* result);
// The record page over slot p of a list of `count` slots.
void record_viewer(int kind, int count, int p);
struct ListView;
// A record page whose keys move the list's own cursor (the list is not drawn while it is
// covered; the caller draws it again after).
void record_page_over_list(ListView& v, const char* headerFormat);

}  // namespace velm
