#pragma once
// The page of one record: its thirteen fields, the code line that looks a barcode or an
// artist code up, the edit form (record_edit_form.cpp), registering into the database
// and deleting by barcode (record_registration.cpp).

#include "core/cd_record.h"
#include "database/search.h"

namespace velm {

// What the record page starts on.
enum class RecordPageStart { CLEARED = 0, AT_POSITION = 1 };

// The record page, on the record of `position` of the database list (AT_POSITION) or on a
// cleared record. Returns the database position the page ended on.
int record_screen(RecordPageStart start, int position);
// The record page's window and frame.
void open_record_page();
// The labels and values of a record on the page.
void show_record(const CdRecord& record);
// The code line at (column, row): the code typed is looked up in the database, through
// the match list when `useMatchList`; the key record is *record with its codes cleared
// when `keepRecord`, else a cleared one.
// status 0, or a record-store error. *key: the key that ended the line; on Enter
// *position and *found tell what the lookup gave and `record` holds it.
int lookup_code(bool useMatchList, bool keepRecord, int column, int row, CdRecord* record, int* key, int* position,
                int* found);
// The edit form over the page: the fields of *record edited one by one, the form turned
// to the database's next or previous record. Returns the database position it ended on.
int edit_record_form(CdRecord* record, int position);
// The registration after its question: 0, or -1 when nothing was registered.
int register_record(CdRecord* record);
// The registration without its question: the record's check, the slot (by the match list
// when lookForMatches, else the first free one), the replaced version to the deletion
// list, the copy in the new-registration list. 0, or -1 when nothing was registered.
int register_into_database(CdRecord* record, bool lookForMatches);
// The slot a record is registered into, by the match list of its barcode: *status
// MATCH_CHOSEN to replace the record at *position, MATCH_ADD_NEW for a new record at
// *position, MATCH_REGISTRATION_LEFT when cancelled. 0, or a search error.
int find_registration_slot(const CdRecord& record, int* position, MatchResult* status);
// After its question, the match list of the record's barcode in deletion mode. 0, or a
// search error.
int delete_by_barcode(const CdRecord& record);

// The time a record page shows (the disc's own time) for a stored one.
MinuteSecond ShownMinuteSecond(PlayingTime stored);
// The time stored for one typed on the page.
PlayingTime StoredTime(MinuteSecond typed);

}  // namespace velm
