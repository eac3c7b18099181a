/*
 * Runs the page of one record as a loop over a work record. Each turn reads the code line with
 * lookup_code, which on Enter may refill the work record from the database, and then passes the
 * key that ended the line to the key table. The table's handlers hold the work record by
 * reference, change it and show it again. Lists opened over the page stand between PushScreen and
 * PopScreen, and a taken entry is read in only after the page is back.
 */
#include "screens/record_screen.h"

#include <cstring>
#include <string>

#include "core/sjis/sjis_literal.h"
#include "database/search.h"
#include "screens/addition_list.h"
#include "screens/extract_dialog.h"
#include "screens/file_names.h"
#include "screens/list_view.h"
#include "screens/match_list.h"
#include "screens/record_fields.h"
#include "screens/screen_stack.h"
#include "screens/stamp_lists.h"
#include "storage/data_file.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "ui/screen_lines.h"
using velm::operator""_sj;

namespace velm {
namespace {

const char* const kPageBar[10] = {" 終了"_sj, " 消去"_sj, " 編集"_sj, " 再編"_sj, " 抽出"_sj, " 登録"_sj, " 削除"_sj, " 復活"_sj, "登録日"_sj, " 追加"_sj};

// Asked at each lookup, so a changed search mode applies from the next code line on.
bool ArtistCodeMode() { return system_control().searchCodeMode() == SEARCH_BY_ARTIST_CODE; }

// Reads an entry of a list into the work record when it was taken.
void TakeEntry(int kind, bool taken, int entry, CdRecord* work) {
  // When nothing was taken, the work record and the page stay as they are.
  if (!taken) return;
  if (GetListRecord(kind, entry, work) == 0) show_record(*work);
}

}  // namespace

int lookup_code(bool useMatchList, bool keepRecord, int column, int row, CdRecord* record, int* key, int* position,
                int* found) {
  CdRecord copy;
  if (keepRecord) {
    // The copy is the search key. Both codes are emptied so that the one typed below is the only
    // code in it.
    copy = *record;
    copy.barcode[0] = copy.artistCode[0] = '\0';
  } else {
    ClearRecord(&copy);
  }
  const bool artistMode = ArtistCodeMode();
  const int width = artistMode ? 30 : 14;
  char line[64];
  // Both labels fill nine columns, the shorter one with two blanks, and "[ " follows. The input
  // therefore starts at column + 11 in either mode.
  std::snprintf(line, sizeof line, artistMode ? "ｱｰﾁｽﾄｺｰﾄﾞ[ %*s ]"_sj : "ﾊﾞｰｺｰﾄﾞ  [ %*s ]"_sj, width, "");
  put_text_at(column, row, line);
  std::string text;
  *key = record_field(column + 11, row, width, text, charclass::DIGITS | charclass::UPPER | charclass::SYMBOLS, "",
                      INSERT_MODE);
  // A key other than Enter returns before any result is set: *record, *position and *found keep
  // what the caller put there.
  if (*key != key::RETURN) return 0;
  const std::string typed = trimmed_code(text);
  // The 30 or 14 characters of the field and the terminator fit in the sizes given here.
  set_field_text(artistMode ? copy.artistCode : copy.barcode, artistMode ? 32 : 16, typed);
  SearchSpec query = barcode_search();
  if (artistMode) {
    query.keyField = SearchField::ARTIST_CODE;
    query.ignoreBlanks = 1;
  }
  *found = 0;
  int status = useMatchList ? collect_matches(copy, &query) : find_first_match(copy, &query);
  if (status != 0) return status;
  if (!query.found) {
    CdRecord empty;
    ClearRecord(&empty);
    // With the match list in use, a code that was not found stays in the otherwise cleared record,
    // so a new record can be started from it without typing it again.
    if (useMatchList) {
      std::memcpy(empty.barcode, copy.barcode, sizeof empty.barcode);
      std::memcpy(empty.artistCode, copy.artistCode, sizeof empty.artistCode);
    }
    *record = empty;
    *position = 0;
    return 0;
  }
  if (useMatchList) {
    status = match_list_over_page(&query, MatchListMode::CODE_LOOKUP, copy);
    if (status != 0) return status;
    CdRecord entry;
    // Two steps lead to the record: the chosen entry is read from BAGR, and its
    // registrationPosition then gives the database slot. If nothing was chosen or a read fails,
    // the record is cleared and the status is still 0.
    if (query.listResult == MATCH_CHOSEN && GetListRecord(BAGR, query.chosenEntry, &entry) == 0 &&
        GetListRecord(DATA, entry.registrationPosition, record) == 0) {
      *position = entry.registrationPosition;
      *found = 1;
    } else {
      ClearRecord(record);
      *position = 0;
    }
    return 0;
  }
  status = GetListRecord(DATA, query.foundPosition, record);
  if (status != 0) return status;
  std::memcpy(record->barcode, copy.barcode, sizeof record->barcode);
  std::memcpy(record->artistCode, copy.artistCode, sizeof record->artistCode);
  *position = query.foundPosition;
  *found = 1;
  return 0;
}

int record_screen(RecordPageStart start, int position) {
  CdRecord work;
  if (start == RecordPageStart::AT_POSITION) {
    // A position that cannot be read is returned at once, before anything is drawn.
    if (GetListRecord(DATA, position, &work) != 0) return position;
  } else {
    ClearRecord(&work);
  }
  clear_from_row(1);
  screen_title_draw(3, 1);
  open_record_page();
  show_record(work);
  CdRecord& undo = record_page_undo();
  // F4 pressed right after opening therefore brings back the record the page opened with.
  undo = work;
  const char* const* bar = kPageBar;
  // The deletion or new-registration list opened over the page to take an entry from.
  auto takeFrom = [&](int kind) {
    // `kind` is captured by value because the handler runs long after this call has returned;
    // `work` is captured by reference and outlives the key table.
    return Then([&, kind] {
      int entry = 0;
      ListResult result = ListResult::CANCELLED;
      PushScreen();
      int status = kind == DEL_ ? deletion_list(4, 10, LIST_PICK, &entry, &result)
                                : new_registration_list(4, 10, LIST_PICK, &entry, &result);
      PopScreen();
      if (status == 0) TakeEntry(kind, result == ListResult::TAKEN, entry, &work);
    });
  };
  // Unlike takeFrom, this opens the list for editing and drops the entry and the result, so the
  // work record does not change.
  auto look = [](int kind) {
    return [kind] {
      int entry = 0;
      ListResult result = ListResult::CLOSED;
      PushScreen();
      if (kind == DEL_)
        deletion_list(4, 10, LIST_EDIT, &entry, &result);
      else
        new_registration_list(4, 10, LIST_EDIT, &entry, &result);
      PopScreen();
      return Stay();
    };
  };
  KeyTable keys{"CDﾃﾞｰﾀ"_sj, {
      {{key::RETURN}, nullptr, "入力したｺｰﾄﾞのﾚｺｰﾄﾞを表示します。"_sj, Then([&] { show_record(work); })},
      {{FKey(1), key::ESC}, bar[0], "ﾃﾞｰﾀ画面を閉じます。"_sj, [] { return Leave(0); }},
      {{FKey(2)}, bar[1], "ﾍﾟｰｼﾞを消去します(F4 で戻せます)。"_sj, Then([&] {
         // The copy has to be made before the clear, or F4 would bring back an empty page.
         undo = work;
         ClearRecord(&work);
         show_record(work);
       })},
      {{FKey(3)}, bar[2], "項目を一つずつ編集します。"_sj, Then([&] {
         // The form can turn to other database records, so the position it ended on becomes the
         // page's own. The page's command bar is then set again.
         position = edit_record_form(&work, position);
         list_command_bar(kPageBar);
       })},
      {{FKey(4)}, bar[3], "消去や取得の前のﾍﾟｰｼﾞに戻します。"_sj, Then([&] {
         work = undo;
         show_record(work);
       })},
      {{FKey(5)}, bar[4], "抽出したﾃﾞｰﾀから取得します。"_sj, Then([&] {
         int ended = key::ESC;
         ExtractSpec result;
         extract_dialog(ExtractionListMode::PICK, &ended, &result);
         // Only Enter takes an entry; any other ending leaves the work record alone.
         if (ended == key::RETURN)
           TakeEntry(REF_, result.listResult == ExtractionResult::CHOSEN, result.chosenEntry, &work);
       })},
      {{FKey(6)}, bar[5], "ﾃﾞｰﾀﾍﾞｰｽに登録します。"_sj, Then([&] { register_record(&work); })},
      {{FKey(7)}, bar[6], "同じﾊﾞｰｺｰﾄﾞのﾚｺｰﾄﾞを削除します。"_sj, Then([&] { delete_by_barcode(work); })},
      {{FKey(8)}, bar[7], "削除ﾃﾞｰﾀから取得します(復活)。"_sj, takeFrom(DEL_)},
      {{FKey(9)}, bar[8], "登録日時ﾃﾞｰﾀから取得します。"_sj, takeFrom(NEW_)},
      {{FKey(10)}, bar[9], "追加ﾃﾞｰﾀから取得します。"_sj, Then([&] {
         command_bar_mark(attr::MARKED_SLOT, 9);
         int ended = key::RETURN;
         // A list already loaded is used as it is. Otherwise its file is asked for and read first,
         // and the list opens only if that succeeded and ended with Enter.
         bool ready = data_file_state().loaded[ADD_] || (LoadOrSaveByName(ADD_, false, FILE_READ, &ended) == 0 && ended == key::RETURN);
         if (ready) {
           int entry = 0;
           ListResult result = ListResult::CANCELLED;
           PushScreen();
           int status = addition_list(0, 10, LIST_PICK, &entry, &result);
           PopScreen();
           if (status == 0) TakeEntry(ADD_, result == ListResult::TAKEN, entry, &work);
         }
         command_bar_mark(attr::COMMAND_BAR, 9);
       })},
      {{ShiftFKey(8)}, nullptr, "削除ﾃﾞｰﾀの一覧を開きます。"_sj, look(DEL_)},
      {{ShiftFKey(9)}, nullptr, "登録日時ﾃﾞｰﾀの一覧を開きます。"_sj, look(NEW_)},
  }};
  add_help_entry(keys);
  key_table_bars(keys, LIST_BAR_ATTRIBUTE, LIST_BAR2_ATTRIBUTE);
  for (;;) {
    // p starts from the current position because lookup_code sets it only after Enter.
    int k = 0, found = 0, p = position;
    if (lookup_code(true, true, 2, 21, &work, &k, &p, &found) != 0) break;
    position = p;
    KeyStep step;
    // A key without an entry in the table changes nothing, and the code line is read again.
    if (run_key_entry(keys, static_cast<KeyCode>(k), &step) && step.outcome == KeyOutcome::LEAVE) break;
  }
  clear_from_row(1);
  return position;
}

}  // namespace velm
