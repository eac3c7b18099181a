/*
 * Stores a record in the database list, or opens the deletion of the records that share its
 * barcode. register_into_database checks the record, gets a slot and a status from
 * find_registration_slot, hands a replaced record to the deletion list and only then writes the
 * new one. The matches of a search are entries of the list BAGR, and each leads back to the
 * database through its registrationPosition.
 */
#include "core/sjis/sjis_literal.h"
#include "database/record_lists.h"
#include "database/search.h"
#include "screens/match_list.h"
#include "screens/record_screen.h"
#include "storage/data_file.h"
#include "ui/dialog.h"
using velm::operator""_sj;

namespace velm {

int find_registration_slot(const CdRecord& record, int* position, MatchResult* status) {
  SearchSpec query = barcode_search();
  int r = collect_matches(record, &query);
  if (r != 0) return r;
  const int matches = search_state().matchCount;
  // The box does not end the registration: the match list still opens on what was collected.
  if (matches >= ListCapacity(BAGR))
    error_box("ﾊﾞｰｺｰﾄﾞ一致ﾃﾞｰﾀがｼｽﾃﾑで制御できる数を越えています！"_sj,
                "不必要なﾃﾞｰﾀを削除して再検索をしてください。"_sj);
  if (matches == 0) {
    *status = MATCH_ADD_NEW;
    return first_free_slot(position);
  }
  r = match_list_over_page(&query, MatchListMode::REGISTRATION, record);
  if (r != 0) return r;
  *status = query.listResult;
  if (query.listResult == MATCH_CHOSEN) {
    // chosenEntry counts in BAGR, not in the database, so the entry has to be read to learn which
    // slot to replace.
    CdRecord entry;
    if ((r = GetListRecord(BAGR, query.chosenEntry, &entry)) != 0) return r;
    *position = entry.registrationPosition;
  } else if (query.listResult == MATCH_ADD_NEW) {
    return first_free_slot(position);
  }
  return 0;
}

int register_into_database(CdRecord* record, bool lookForMatches) {
  if (CheckRecord(*record) != 0) return -1;
  int position = 0;
  // Without a look for matches this start value stays, and the first free slot is then filled as a
  // new record.
  MatchResult status = MATCH_ADD_NEW;
  int r = lookForMatches ? find_registration_slot(*record, &position, &status) : first_free_slot(&position);
  if (r != 0) return -1;
  const int count = ListCapacity(DATA);
  // The old record has to be saved here, before PutListRecord overwrites its slot. A slot that is
  // not in use has nothing to save.
  if (status == MATCH_CHOSEN && position >= 0 && position < count) {
    CdRecord old;
    if (GetListRecord(DATA, position, &old) == 0 && old.inUse) add_to_deletion_list(old);
  }
  // Leaving the match list without a decision ends here, before anything has been stamped or
  // written.
  if (status != MATCH_CHOSEN && status != MATCH_ADD_NEW) return -1;
  if (position >= count) {
    error_box("ﾃﾞｰﾀは全て登録されています。"_sj, "何かﾃﾞｰﾀを消去して、再度登録してください。"_sj);
    return -1;
  }
  // The stamps go into the caller's own record, so the page's copy carries its new position and
  // time too.
  record->inUse = 1;
  record->registeredAt = StampNow();
  record->registrationPosition = static_cast<int16_t>(position);
  if (PutListRecord(DATA, position, *record) != 0) return -1;
  add_to_new_registration_list(*record);
  return 0;
}

int register_record(CdRecord* record) {
  if (ask_confirm_at_row(17, "登録します。"_sj) != 1) return -1;
  return register_into_database(record, true);
}

int delete_by_barcode(const CdRecord& record) {
  // A refusal gives 0, as does a search without matches below; neither counts as an error.
  if (ask_confirm_at_row(17, "削除します。"_sj) != 1) return 0;
  SearchSpec query = barcode_search();
  int r = collect_matches(record, &query);
  if (r != 0 || search_state().matchCount == 0) return r;
  return match_list_over_page(&query, MatchListMode::DELETION, record);
}

}  // namespace velm
