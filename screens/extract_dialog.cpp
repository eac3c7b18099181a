/*
 * Asks for an extraction condition in a chain of small windows, runs the extraction and hands what
 * it found to the extraction list. The query and the key record live in one static state, so a
 * reopened dialog offers the last answers and the list works on the same query that was searched
 * with. The dialog and the latest-data query both load the database if needed, prepare the state
 * once and then go through ShowExtraction. The dialog's caller gets a copy of the query, whose
 * listResult tells how the list was closed.
 */
#include "screens/extract_dialog.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "screens/extraction_list.h"
#include "screens/list_view.h"
#include "storage/data_file.h"
#include "screens/screen_stack.h"
#include "storage/record_store.h"
#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "ui/screen_lines.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// The dialog's condition and key record, kept for the whole run.
struct ExtractDialogState {
  bool initialised = false;
  ExtractSpec query;
  CdRecord keyRecord{};
};
ExtractDialogState g_state;

const char* const kKindEntries[7] = {"1:CDｼﾝｸﾞﾙ"_sj, "2:CDｱﾙﾊﾞﾑ"_sj, "3:ビデオ"_sj, "4:ﾚｰｻﾞｰ"_sj, "5:その他"_sj, "6:全て"_sj, "0:取消し"_sj};
const char* const kKeyEntries[8] = {"1:ﾊﾞｰｺｰﾄﾞ"_sj, "2:ﾕｰｻﾞｰｺｰﾄﾞ"_sj, "3:ｱｰﾁｽﾄｺｰﾄﾞ"_sj, "4:ｱｰﾁｽﾄ"_sj,
                                    "5:発売日"_sj,   "6:登録日"_sj,     "7:ﾚﾝﾀﾙ開始"_sj, "0:取消し"_sj};
const char* const kKeyLabels[4] = {"ﾊﾞｰｺｰﾄﾞ"_sj, "ﾕｰｻﾞｰｺｰﾄﾞ"_sj, "ｱｰﾁｽﾄｺｰﾄﾞ"_sj, "ｱｰﾁｽﾄ"_sj};
// Indexed by key type like kKeyLabels. The date keys have no entry here, so they must go to
// EnterDateRange instead.
const int kKeyWidths[4] = {14, 14, 30, 40};

// The pointer leads into the record itself, so what is written through it becomes the next search
// key.
char* KeyField(CdRecord* r, int keyType) {
  switch (keyType) {
    case EXTRACT_BARCODE: return r->barcode;
    case EXTRACT_USER_CODE: return r->userCode;
    case EXTRACT_ARTIST_CODE: return r->artistCode;
    default: return r->artist;
  }
}

Window SmallWindow(int width, const char* title) {
  Window w = box_window(4, 20, width, 3, attr::NORMAL);
  w.title = title;
  return w;
}

// The key text typed into the key record's field; true on Enter.
bool EnterKeyText(int keyType) {
  const int width = kKeyWidths[keyType];
  Window w = SmallWindow(width + 4, kKeyLabels[keyType]);
  std::unique_ptr<SavedArea> save;
  if (text_wind_open_saved(w, save) != 0) return false;
  char* field = KeyField(&g_state.keyRecord, keyType);
  // The typing goes into a copy; leaving with anything but Enter keeps the former key text.
  std::string text = field;
  int ended = keyType == EXTRACT_ARTIST ? text_field(w.column + 2, w.row + 1, width, text, INSERT_MODE)
                           : code_field(w.column + 2, w.row + 1, width, text, charclass::DIGITS | charclass::UPPER,
                                        CODE_CHARACTERS, INSERT_MODE);
  text_wind_close_saved(w, save);
  if (ended != key::RETURN) return false;
  // Trailing spaces are not part of the key: "AB  " becomes "AB", and a text of spaces alone
  // becomes empty.
  size_t end = text.find_last_not_of(' ');
  text = end == std::string::npos ? "" : text.substr(0, end + 1);
  // The limits count the terminator: 16, 32 and 42 are each two more than the typed widths 14, 30
  // and 40.
  std::snprintf(field, keyType == EXTRACT_ARTIST_CODE ? 32 : keyType == EXTRACT_ARTIST ? 42 : 16, "%s", text.c_str());
  return true;
}

// The date range, from then to; true when both ended with Enter.
bool EnterDateRange() {
  Window w = SmallWindow(24, "");
  std::unique_ptr<SavedArea> save;
  if (text_wind_open_saved(w, save) != 0) return false;
  // The labels below overwrite the bottom row, so it is saved here and put back before the window
  // closes.
  std::unique_ptr<SavedArea> bar = save_area(0, 23, SCREEN_COLUMNS, 1);
  command_bar_label(" 0ｸﾘｱ"_sj, attr::COMMAND_BAR, 8);
  command_bar_label(" 取消"_sj, attr::COMMAND_BAR, 9);
  ExtractSpec& query = g_state.query;
  // Both fields work on copies, so a cancelled range leaves the query's dates as they were.
  NumberField from{0, 99999999, query.fromDate, TodayDate(), 8};
  NumberField to{0, 99999999, query.toDate, TodayDate(), 8};
  char text[32];
  // The first date takes columns 6 to 13 and the separator four more, which puts the second date
  // at column 18, where its field is opened below.
  std::snprintf(text, sizeof text, "%8ld ～ %8ld"_sj, static_cast<long>(from.value), static_cast<long>(to.value));
  put_text_at(6, 21, text);
  bool done = false;
  // Step 0 is the from date and step 1 the to date. Leaving the to date without Enter goes back to
  // the from date; leaving that one without Enter gives -1 and ends the loop with done still
  // false.
  for (int step = 0; step >= 0 && !done;) {
    if (step == 0) {
      step = number_field_keys(6, 21, from) == key::RETURN ? 1 : -1;
    } else {
      if (number_field_keys(18, 21, to) == key::RETURN) done = true; else step = 0;
    }
  }
  if (bar) restore_area(*bar);
  text_wind_close_saved(w, save);
  if (done) {
    query.fromDate = from.value;
    query.toDate = to.value;
  }
  return done;
}

// When the extraction fails, no list is shown and listResult is not set here. extract_dialog has
// set it to CANCELLED beforehand for this case.
void ShowExtraction(ExtractSpec* query, ExtractionListMode listMode, int column, int row) {
  wait_box(0, 0, 1, attr::NOTICE_BOX, 4);
  int status = run_extraction(g_state.keyRecord, query);
  wait_box(0, 0, 0, 0, 0);
  if (status != 0) return;
  query->listColumn = static_cast<int16_t>(column);
  query->listRow = static_cast<int16_t>(row);
  query->listMode = listMode;
  // The list clears the entries from this count on, so it must be taken after the extraction and
  // before the list opens.
  query->listCount = static_cast<int16_t>(search_state().extractionCount);
  PushScreen();
  extraction_list(query, g_state.keyRecord);
  PopScreen();
}

void Initialise() {
  if (g_state.initialised) return;
  g_state.query = ExtractSpec{};
  ClearRecord(&g_state.keyRecord);
  g_state.initialised = true;
}

bool DatabaseReady() {
  if (data_file_state().loaded[DATA]) return true;
  int loaded = 0;
  return LoadDefaultList(DATA, &loaded) == 0;
}

}  // namespace

// *key becomes RETURN as soon as a condition was accepted, even if the list was then left without
// a choice, so callers must test listResult too. On -1, *result is not written.
int extract_dialog(ExtractionListMode listMode, int* key, ExtractSpec* result) {
  *key = key::ESC;
  if (!DatabaseReady()) return -1;
  Initialise();
  ExtractSpec& query = g_state.query;
  // The state outlives the dialog; without this reset a cancelled dialog would return the choice
  // of the run before.
  query.chosenEntry = 0;
  query.listResult = ExtractionResult::CANCELLED;
  for (;;) {
    // The former kind is offered only after a key query; after a latest-data query the menu starts
    // at entry 0.
    int kind = numbered_menu(30, 13, 14, kKindEntries, 7, "", query.mode == ExtractMode::BY_KEY ? query.kindFilter : 0);
    if (kind < 0) break;
    int keyType = numbered_menu(44, 13, 16, kKeyEntries, 8, "", query.keyType);
    // -2 ends the dialog, while the other negative results lead back to the kind menu.
    if (keyType == -2) break;
    if (keyType < 0) continue;
    // ESC in the key window, or on the from date, cancels the whole dialog.
    if (!(keyType < EXTRACT_RELEASE_DATE ? EnterKeyText(keyType) : EnterDateRange())) break;
    query.mode = ExtractMode::BY_KEY;
    query.kindFilter = static_cast<int16_t>(kind);
    query.keyType = static_cast<int16_t>(keyType);
    query.startPosition = 0;
    ShowExtraction(&query, listMode, 0, 10);
    *key = key::RETURN;
    break;
  }
  *result = query;
  return 0;
}

int latest_data_query(int latestKind, int latestRange) {
  if (!DatabaseReady()) return -1;
  Initialise();
  ExtractSpec& query = g_state.query;
  // Only the mode, the latest fields and the start position change, so the key type chosen in the
  // dialog is still offered next time.
  query.mode = ExtractMode::LATEST;
  query.latestKind = static_cast<int16_t>(latestKind);
  query.latestRange = static_cast<int16_t>(latestRange);
  query.startPosition = 0;
  ShowExtraction(&query, ExtractionListMode::VIEW, 0, 3);
  return 0;
}

bool take_marked_extraction(const std::function<bool(const CdRecord&)>& take) {
  int key = key::ESC;
  ExtractSpec result;
  extract_dialog(ExtractionListMode::MARK, &key, &result);
  // A dialog that could not load the database leaves the key at ESC and ends here as well.
  if (key != key::RETURN || result.listResult != ExtractionResult::CHOSEN) return false;
  for (int i = 0; i < MARK_CAPACITY; ++i) {
    CdRecord r;
    // The mark is tested first, so unmarked entries cost no record read. A marked entry that is
    // empty or unreadable is skipped and the walk goes on.
    if (!is_marked(i) || GetListRecord(REF_, i, &r) != 0 || !r.inUse) continue;
    if (!take(r)) break;
  }
  return true;
}

}  // namespace velm
