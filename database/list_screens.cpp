/*
 * Shows the lists laid over other screens: search matches (BAGR), extraction results (REF_), the
 * deletion and new-registration lists, and a record page that steps through any of them. Each list
 * builds a local ListView and hands run_list_loop a key handler; -1 stays in the list, and another
 * number ends it as the result. The match and extraction lists take their mode and count from the
 * caller's query and write the chosen entry and result back into it. Deleting a match also moves
 * its database record to the deletion list. The extraction marks outlive their list, so is_marked
 * can be asked afterwards.
 */
#include "database/list_screens.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "database/extract_dialog.h"
#include "database/file_names.h"
#include "database/list_view.h"
#include "database/record_lists.h"
#include "database/record_screen.h"
#include "print/list_printer.h"
#include "storage/data_file.h"
#include "database/screen_stack.h"
#include "storage/record_store.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
#include "core/text_util.h"
#include "core/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

const char* const kVfBar[5] = {" vf･1"_sj, " vf･2"_sj, " vf･3"_sj, " vf･4"_sj, " vf･5"_sj};

// The row is the listMode of match_list and the slot is the function key less one, so a changed
// key needs its label changed here too.
const char* const kMatchBars[4][10] = {
    {" 取消"_sj, "", " JUMP", "再検索"_sj, " 消去"_sj, "  ↑"_sj, "  ↓"_sj, " 削除"_sj, " 追加"_sj, " 設定"_sj},
    {" 取消"_sj, "", " JUMP", "", "", "  ↑"_sj, "  ↓"_sj, " 全て"_sj, " ない"_sj, " 取得"_sj},
    {" 取消"_sj, "", " JUMP", "", "", "  ↑"_sj, "  ↓"_sj, "", "", " 取得"_sj},
    {" 終了"_sj, "", " JUMP", "", " 範囲"_sj, "  ↑"_sj, "  ↓"_sj, "", "", " 削除"_sj},
};
// Row 0 stays empty because extraction_list clamps its mode to 1 to 4.
const char* const kExtractionBars[5][10] = {
    {},
    {" 終了"_sj, "", " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 終了"_sj},
    {" 終了"_sj, " ﾌｧｲﾙ"_sj, " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 取得"_sj},
    {" 終了"_sj, "", " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 取得"_sj},
    {" 終了"_sj, "", " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 移動"_sj},
};
// Row 0 is for maintaining the list, row 1 for picking an entry from it.
const char* const kStampListBars[2][10] = {
    {" 終了"_sj, "", " JUMP", "", "", "", "", "", "", " 消去"_sj},
    {" 取消"_sj, "", " JUMP", "", "", "", "", "", "", " 取得"_sj},
};
const char* const kViewerBar[10] = {" 終了"_sj, "", "", "", "", "", "", "", "", ""};
const char* const kKindFilterTexts[6] = {"CDｼﾝｸﾞﾙ"_sj, "CDｱﾙﾊﾞﾑ"_sj, "VIDEO  ", "LASER  ", "その他 "_sj, "全て   "_sj};
const char* const kDateKeyTexts[3] = {"発売日"_sj, "登録日"_sj, "ﾚﾝﾀﾙ開始"_sj};
const char* const kLatestTexts[4] = {"３０日前"_sj, "６０日前"_sj, "９０日前"_sj, "入荷予定"_sj};

// One byte for each of the first 500 extraction entries, cleared when extraction_list starts;
// users of the array check the index against 500.
uint8_t g_marks[500];

// vf･1 to vf･5 do what f･6 to f･10 do.
KeyCode FoldVf(KeyCode k) {
  // Relies on consecutive key codes: FKey(11) less 5 is FKey(6), and FKey(15) becomes FKey(10).
  if (k >= FKey(11) && k <= FKey(15)) return static_cast<KeyCode>(k - 5);
  return k;
}

// True when the entry under the cursor can be read and holds a record; r receives it when given.
bool Used(const ListView& v, CdRecord* r = nullptr) {
  CdRecord local;
  CdRecord* out = r ? r : &local;
  return GetListRecord(v.kind, v.current, out) == 0 && out->inUse;
}

int AskAt17(const char* message, const char* message2 = nullptr) {
  return ask_confirm_at_row(17, message, message2) == 1;
}

void PrintList(int kind, int count, int lineType) {
  // Slot 7 is f･8, the key that asked for printing; it is shown in another attribute until the
  // printing or the refusal is over.
  command_bar_mark(0xC4, 7);
  if (AskPrint("印刷します。"_sj) == 1) PrintRecordList(kind, count, lineType);
  command_bar_mark(0xA4, 7);
}

void BottomText(const ListView& v, int offset, const char* text) {
  set_attribute(v.window.frameAttribute);
  // Writes over the bottom border, the window's last row, and so in the frame's attribute.
  put_text_at(v.window.column + offset, v.window.row + v.window.height - 1, text);
  reset_attribute();
}

std::string KeyText(const char* text, int width) {
  char cut[64], line[80];
  // Cut first, then padded, so the brackets stay put whatever the text: a width of 10 gives 14
  // columns. The width has to stay below the 64 bytes of cut.
  copy_columns(cut, text, width);
  std::snprintf(line, sizeof line, "[ %-*s ]", width, cut);
  return line;
}

std::string FoundText(int count) {
  char line[32];
  std::snprintf(line, sizeof line, "検出ﾃﾞｰﾀ数=[%5d]"_sj, count);
  return line;
}

const char* SearchFieldText(const CdRecord& r, int keyField) {
  switch (keyField) {
    case 0: return r.title;
    case 1: return r.artist;
    case 3: return r.artistCode;
    default: return r.barcode;
  }
}

std::string WithoutBlanks(const char* text) {
  // A copy, since remove_all_blanks changes its buffer and the record must keep its text; at most
  // 63 bytes are taken.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  remove_all_blanks(buffer);
  return buffer;
}

// The entry whose title agrees with the key record's title over the shorter length.
int AgreeingEntry(int matches, const CdRecord& key) {
  // With blanks removed, "AB CDE" and "ABC" are compared over 3 characters and agree. The first
  // agreeing entry wins; no agreement, no matches or a blank key title all give entry 0.
  const std::string wanted = WithoutBlanks(key.title);
  for (int i = 0; i < matches; ++i) {
    CdRecord r;
    if (GetListRecord(BAGR, i, &r) != 0) break;
    const std::string title = WithoutBlanks(r.title);
    const size_t n = std::min(title.size(), wanted.size());
    if (title.compare(0, n, wanted, 0, n) == 0) return i;
  }
  return 0;
}

int ClearSlot(int kind, int position) {
  CdRecord cleared;
  ClearRecord(&cleared);
  return PutListRecord(kind, position, cleared);
}

// A match entry's database record goes to the deletion list and its slot is cleared.
int DeleteMatchedRecord(const CdRecord& r) {
  // The record must be in the deletion list before its slot is cleared; a failure here leaves the
  // database slot alone. registrationPosition is that slot in DATA.
  if (add_to_deletion_list(r) != 0) return -1;
  return ClearSlot(DATA, r.registrationPosition);
}

// The record page over a list; `move` steps the position for a key (false: not a move).
void RecordPage(int kind, const char* headerFormat, int* p, const std::function<bool(KeyCode, int*)>& move) {
  PushScreen();
  clear_from_row(1);
  open_record_page();
  list_command_bar(kViewerBar);
  for (;;) {
    // Read anew on each round, so the page follows *p after a move. A failed read ends the page,
    // and the screen below is still restored.
    CdRecord r;
    if (GetListRecord(kind, *p, &r) != 0) break;
    char header[48];
    // Positions count from 0 but are shown from 1.
    std::snprintf(header, sizeof header, headerFormat, *p + 1);
    put_text_at(2, 2, header);
    show_record(r);
    KeyCode k = read_key(0);
    if (k == key::RETURN || k == key::ESC || k == FKey(1)) break;
    move(k, p);
  }
  PopScreen();
}

// Shared handling of the stamp lists (deletion and new registration).
int StampList(int kind, int column, int row, int mode, int* entry, int* result) {
  // Loaded on first use. If that fails, -1 is returned and *entry and *result are not set.
  if (!data_file_state().loaded[kind]) {
    int loaded = 0;
    if (LoadDefaultList(kind, &loaded) != 0) return -1;
  }
  const bool deletion = kind == DEL_;
  ListView v = make_list_view(kind, deletion ? ROWS_DELETION : ROWS_NEW_REGISTRATION, column, row, 75, 13,
                              deletion ? "削除ﾃﾞｰﾀ"_sj : "登録日時ﾃﾞｰﾀ"_sj);
  v.count = ListCapacity(kind);
  list_open(v);
  list_command_bar(kStampListBars[mode ? 1 : 0]);
  *result = run_list_loop(v, [&](KeyCode k) {
    // When picking (mode 1), 0 means an entry was taken and 1 cancelled; when maintaining, leaving
    // gives 0.
    if (k == key::ESC || k == FKey(1)) return mode ? 1 : 0;
    // An empty entry cannot be picked; Enter on it leaves the list open.
    if (mode == 1 && (k == key::RETURN || k == FKey(10)) && Used(v)) return 0;
    if (mode == 0 && k == FKey(10)) {
      RangeHooks h;
      h.commandBar = kStampListBars[0];
      run_range_mode(v, RANGE_ERASE, h);
    } else if (k == key::DEL && shift_held()) {
      remove_slot(kind, v.current);
      list_draw(v);
    } else if (k == CtrlFKey(8)) {
      PrintList(kind, v.count, deletion ? 1 : 2);
    } else if (k == ShiftFKey(8)) {
      record_viewer(kind, v.count, v.current);
    }
    return -1;
  });
  *entry = v.current;
  return 0;
}

}  // namespace

void record_viewer(int kind, int count, int p) {
  // p is this function's own copy, so the caller's list stays where it was.
  RecordPage(kind, "[ CDﾃﾞｰﾀ位置 %5d ]"_sj, &p, [count](KeyCode k, int* q) {
    const int step = shift_held() ? 100 : grph_held() ? 1000 : 10;
    int next = *q;
    // A page step that would leave the list is not made at all: at position 20 of 25, a step of 10
    // stays at 20. Single steps stop at the ends instead.
    if (k == key::ROLL_UP) next = *q + step < count ? *q + step : *q;
    else if (k == key::ROLL_DOWN) next = *q - step >= 0 ? *q - step : *q;
    else if (k == key::UP || k == key::LEFT) next = std::max(0, *q - 1);
    else if (k == key::DOWN || k == key::RIGHT) next = std::min(count - 1, *q + 1);
    else if (k == key::HOME_CLR) next = 0;
    else if (k == key::SHIFT_HOME_CLR) next = count - 1;
    else return false;
    *q = next;
    return true;
  });
}

void record_page_over_list(ListView& v, const char* headerFormat) {
  // The list moves along with the page but must not draw over it, so it is hidden until the page
  // closes. It then stands on the last record viewed.
  v.hidden = true;
  int p = v.current;
  RecordPage(v.kind, headerFormat, &p, [&v](KeyCode k, int* q) {
    if (!list_move(v, k)) return false;
    *q = v.current;
    return true;
  });
  v.hidden = false;
  list_draw(v);
}

int match_list(SearchSpec* query, const CdRecord& keyRecord) {
  const int mode = std::clamp<int>(query->listMode, 0, 3);
  int matches = query->listCount;
  // Clears what an earlier, longer search left behind the current matches.
  ClearListFrom(BAGR, matches);
  ListView v = make_list_view(BAGR, ROWS_MATCH, query->listColumn, query->listRow, 61, 13, "一致ﾃﾞｰﾀ"_sj);
  // At least 10 rows, so 3 matches are followed by 7 empty ones. In mode 0, Enter on an empty row
  // offers to add the record as new.
  auto recount = [&] { v.count = std::max(matches, 10); };
  recount();
  // Both texts are made at drawing time and matches is captured by reference, so the number shown
  // follows deletions and a new search.
  v.drawBottom = [&] {
    BottomText(v, 2, FoundText(matches).c_str());
    BottomText(v, 20, KeyText(SearchFieldText(keyRecord, query->keyField), 30).c_str());
  };
  text_wind_open(v.window);
  list_place(v, AgreeingEntry(matches, keyRecord));
  list_command_bar(kMatchBars[mode]);
  list_command_bar2(kVfBar);
  auto deleteEntry = [&](int p) {
    CdRecord r;
    // The entry is read before it is removed, as its registrationPosition is still needed. An
    // empty entry goes without touching the database or the number of matches.
    if (GetListRecord(BAGR, p, &r) != 0 || remove_slot(BAGR, p) != 0) return;
    if (r.inUse) {
      DeleteMatchedRecord(r);
      matches = std::max(0, matches - 1);
    }
    recount();
    list_draw(v);
  };
  RangeHooks hooks;
  hooks.commandBar = kMatchBars[mode];
  // Entries are cleared in place, not removed, so the other positions of the range do not shift
  // while it is worked through. If the entry cannot be cleared, the database record is left alone.
  hooks.eraseEntry = [](int p, const CdRecord& r) {
    if (ClearSlot(BAGR, p) != 0) return -1;
    return DeleteMatchedRecord(r);
  };
  int result = run_list_loop(v, [&](KeyCode raw) {
    const KeyCode k = FoldVf(raw);
    const bool used = Used(v);
    if (k == FKey(6) || k == ShiftFKey(6)) {
      list_move(v, key::UP);
    } else if (k == FKey(7) || k == ShiftFKey(7)) {
      list_move(v, key::DOWN);
    } else if (k == ShiftFKey(8)) {
      record_viewer(BAGR, v.count, v.current);
    } else if (k == key::ESC || k == FKey(1)) {
      // Cancelling gives the first number the mode's choices leave free: mode 0 uses 0 (replace)
      // and 1 (add), so 2; mode 1 uses 0 to 2, so 3; mode 2 uses 0, so 1. Mode 3 has no choice to
      // return and gives 0.
      return mode == 0 ? 2 : mode == 1 ? 3 : mode == 2 ? 1 : 0;
    } else if (mode == 0) {
      if (k == key::RETURN) {
        // The entry decides the question: an empty one offers adding, a used one replacing. A
        // refusal stays in the list.
        if (!used && AskAt17("追加登録します。"_sj)) return 1;
        if (used && AskAt17("設定します。(差し替え)"_sj)) return 0;
      } else if (k == FKey(10) && used && AskAt17("設定します。(差し替え)"_sj)) {
        return 0;
      } else if (k == FKey(9) && used && AskAt17("追加登録します。"_sj)) {
        return 1;
      } else if (k == FKey(4)) {
        // The search runs on a copy, so the caller's query is not changed by it; the new number of
        // matches is taken from search_state.
        SearchSpec again = *query;
        collect_matches(keyRecord, &again);
        matches = search_state().matchCount;
        ClearListFrom(BAGR, matches);
        recount();
        list_draw(v);
      } else if (k == FKey(8) && AskAt17("削除します。"_sj)) {
        deleteEntry(v.current);
      } else if (k == key::DEL && shift_held()) {
        deleteEntry(v.current);
      } else if (k == FKey(5)) {
        run_range_mode(v, RANGE_ERASE, hooks);
      }
    } else if (mode == 1) {
      if ((k == key::RETURN || k == FKey(10)) && used) return 0;
      // f･8 stands for all entries and f･9 for none, so neither needs a used entry under the
      // cursor.
      if (k == FKey(8)) return 1;
      if (k == FKey(9)) return 2;
    } else if (mode == 2) {
      if ((k == key::RETURN || k == FKey(10)) && used) return 0;
    } else {
      // Deleting does not end the list in this mode, so several entries can be removed in one
      // visit.
      if ((k == key::RETURN || k == FKey(10) || (k == key::DEL && shift_held())) && used) deleteEntry(v.current);
      if (k == FKey(5)) run_range_mode(v, RANGE_ERASE, hooks);
    }
    return -1;
  });
  // Written back because deletions and repeated searches change the number the caller passed in.
  search_state().matchCount = matches;
  query->listCount = static_cast<int16_t>(matches);
  query->chosenEntry = static_cast<int16_t>(v.current);
  query->listResult = static_cast<int16_t>(result);
  row24_clear();
  return 0;
}

bool is_marked(int entry) { return entry >= 0 && entry < 500 && g_marks[entry] != 0; }

namespace {

// Writes the used extraction entries as an addition file under a chosen name.
void ConvertToAdditionFile() {
  if (!AskAt17("抽出ﾃﾞｰﾀの内容を追加ﾃﾞｰﾀﾌｧｲﾙ形式で書き込みます。"_sj, "追加ﾃﾞｰﾀの内容は抽出ﾃﾞｰﾀになります！"_sj)) return;
  // Edited as a copy; the remembered name changes only after the check accepts it.
  std::string name = NamedFilePath(ADD_);
  if (file_name_window(2, 20, 1, 64, name) != 13 || name.empty()) return;
  if (CheckUserFileName(name.c_str(), true, true) != 0) return;
  NamedFilePath(ADD_) = name.substr(0, 64);
  // The addition list in memory is replaced from here on, so this has to come after the questions
  // and the name check.
  ClearListFrom(ADD_, 0);
  const int capacity = ListCapacity(ADD_);
  int n = 0;
  for (int i = 0; i < ListCapacity(REF_); ++i) {
    CdRecord r;
    if (GetListRecord(REF_, i, &r) != 0) return;
    if (!r.inUse) continue;
    // Unused entries are skipped, so the copies lie without gaps. With room for 100 and 120 used
    // entries, the first 100 are kept, the message appears and the file is still written.
    if (n >= capacity) {
      message_box(20, 10, 0x40, 4, "全ての登録は出来ませんでした。"_sj, nullptr);
      break;
    }
    if (PutListRecord(ADD_, n++, r) != 0) return;
  }
  wait_box(0, 0, 1, 0xA0, 4);
  int saved = SaveList(ADD_, name.c_str());
  wait_box(0, 0, 0, 0, 0);
  // The list in memory now equals the file, so it counts as loaded.
  if (saved == 0) data_file_state().loaded[ADD_] = 1;
}

}  // namespace

int extraction_list(ExtractSpec* query, const CdRecord& keyRecord) {
  const int mode = std::clamp<int>(query->listMode, 1, 4);
  const bool latest = query->mode == 1;
  const int found = query->listCount;
  std::memset(g_marks, 0, sizeof g_marks);
  ClearListFrom(REF_, found);
  // Mode 1 takes a fixed, taller window of 18 rows from row 3; the other modes take the caller's
  // row and 13 rows.
  ListView v = make_list_view(REF_, ROWS_EXTRACTION, query->listColumn, mode == 1 ? 3 : query->listRow, 79,
                              mode == 1 ? 18 : 13, latest ? "情報ﾃﾞｰﾀ"_sj : "抽出ﾃﾞｰﾀ"_sj);
  v.keyType = latest ? 6 : query->keyType;
  // Never fewer than the visible rows, so a short result still fills the window.
  v.count = std::max(visible_rows(v), found);
  v.marks = g_marks;
  v.drawBottom = [&] {
    BottomText(v, 2, FoundText(found).c_str());
    BottomText(v, 22, KeyText(kKindFilterTexts[std::clamp<int>(latest ? query->latestKind : query->kindFilter, 0, 5)], 10).c_str());
    // Key types from 4 up are dates and show the name of the date: type 5 less 4 is entry 1,
    // "登録日". Lower types show the key record's own text.
    const char* key = latest ? kLatestTexts[std::clamp<int>(query->latestRange, 0, 3)]
                      : query->keyType >= 4 ? kDateKeyTexts[std::clamp(query->keyType - 4, 0, 2)]
                      : query->keyType == 0 ? keyRecord.barcode
                      : query->keyType == 1 ? keyRecord.userCode
                      : query->keyType == 2 ? keyRecord.artistCode
                                           : keyRecord.artist;
    BottomText(v, 38, KeyText(key, 30).c_str());
  };
  list_open(v);
  list_command_bar(kExtractionBars[mode]);
  list_command_bar2(kVfBar);
  int result = run_list_loop(v, [&](KeyCode raw) {
    const KeyCode k = FoldVf(raw);
    if (k == FKey(6)) {
      list_move(v, key::ROLL_UP);
    } else if (k == FKey(7)) {
      list_move(v, key::ROLL_DOWN);
    } else if (k == FKey(4) || k == ShiftFKey(4)) {
      int choice = 0;
      // Sorts over the whole capacity of REF_, not just the rows counted in v.
      sort_menu(24, 14, REF_, ListCapacity(REF_), k == ShiftFKey(4), &choice);
      list_draw(v);
    } else if (k == ShiftFKey(8)) {
      record_viewer(REF_, v.count, v.current);
    } else if (k == CtrlFKey(8)) {
      PrintList(REF_, ListCapacity(REF_), 4);
    } else if (mode == 1) {
      if (k == key::ESC || k == FKey(1) || k == FKey(10)) return 0;
    } else if (k == key::ESC || k == FKey(1)) {
      return 1;
    } else if (mode == 3) {
      if (k == key::RETURN || k == ' ') {
        // Flips the mark, so a second press takes it off. Space also steps down, to mark a run of
        // entries quickly, while Enter stays.
        if (v.current < 500) g_marks[v.current] ^= 1;
        list_draw_row(v, v.window.cursorRow);
        if (k == ' ') list_move(v, key::DOWN);
      } else if (k == FKey(10)) {
        // With nothing marked, f･10 takes the entry under the cursor by marking it, so the caller
        // can rely on is_marked alone.
        if (std::none_of(g_marks, g_marks + 500, [](uint8_t m) { return m != 0; }) && v.current < 500)
          g_marks[v.current] = 1;
        return 0;
      }
    } else if ((k == key::RETURN || k == FKey(10)) && Used(v)) {
      // Reached in modes 2 and 4, since 1 and 3 are dealt with above; an empty entry does not end
      // the list.
      return 0;
    } else if (mode == 2 && k == FKey(2)) {
      ConvertToAdditionFile();
    }
    return -1;
  });
  // Set on cancelling too, so listResult has to be looked at before the entry is used.
  query->chosenEntry = static_cast<int16_t>(v.current);
  query->listResult = static_cast<int16_t>(result);
  row24_clear();
  return 0;
}

int deletion_list(int column, int row, int mode, int* entry, int* result) {
  return StampList(DEL_, column, row, mode, entry, result);
}

int new_registration_list(int column, int row, int mode, int* entry, int* result) {
  return StampList(NEW_, column, row, mode, entry, result);
}

}  // namespace velm
