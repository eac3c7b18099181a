#pragma once
// The page of one record: its thirteen fields, the code line that looks a barcode or an
// artist code up, the edit form, registering into the database and deleting by barcode.

#include "core/cd_record.h"
#include "database/search.h"

namespace velm {

// existing 1: the page starts on the record of `position` of the database list; 0: on a
// cleared record. Returns the database position the page ended on.
int record_screen(int existing, int position);
// The record page window and its labels, and the values of a record.
void open_record_page();
void show_record(const CdRecord& record);
// The code line at (column, row). status 0, or a record-store error. *key: the key that
// ended the line; on Enter *position and *found tell what the lookup gave and `record`
// holds it.
int lookup_code(int useMatchList, int keepRecord, int column, int row, CdRecord* record, int* key, int* position,
                int* found);
int edit_record_form(CdRecord* record, int position);
int register_record(CdRecord* record);
// The registration without its question: the record's check, the slot (by the match list
// when lookForMatches, else the first free one), the replaced version to the deletion
// list, the copy in the new-registration list. 0, or -1 when nothing was registered.
int register_into_database(CdRecord* record, bool lookForMatches);
// The slot a record is registered into, by the match list of its barcode: *status
// MATCH_CHOSEN to replace the record at *position, MATCH_ADD_NEW for a new record at
// *position, MATCH_REGISTRATION_LEFT when cancelled. 0, or a search error.
int find_registration_slot(const CdRecord& record, int* position, MatchResult* status);
int delete_by_barcode(const CdRecord& record);

// The time a record page shows (the disc's own time) and the time stored for a typed one.
MinuteSecond ShownMinuteSecond(PlayingTime stored);
PlayingTime StoredTime(MinuteSecond typed);

}  // namespace velm
