/*
 * Runs the list screens over the stored record lists and the page that shows one record. A screen
 * sets up a ListView, fills a KeyTable with lambdas that work on its local variables, and hands
 * both to run_list_screen until an entry leaves with a value. That value and the cursor position
 * go back through the query record or the output pointers, while the return value of the function
 * tells of failure. The marks of the extraction list are the file's shared state: they are reset
 * when that list opens and can still be asked for with is_marked after it has closed.
 */
#include "screens/list_screens.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "screens/extract_dialog.h"
#include "screens/file_names.h"
#include "screens/list_view.h"
#include "ui/list_cursor.h"
#include "database/record_lists.h"
#include "screens/record_screen.h"
#include "print/list_printer.h"
#include "storage/data_file.h"
#include "storage/file_access.h"
#include "screens/screen_stack.h"
#include "storage/record_store.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// The first index is the list mode, the second the function key less one, so bar[9] is the label
// of F10. The key tables below take their labels from here, so a label and its entry have to
// change together.
const char* const kMatchBars[4][10] = {
    {" 取消"_sj, "", " JUMP", "再検索"_sj, " 消去"_sj, "  ↑"_sj, "  ↓"_sj, " 削除"_sj, " 追加"_sj, " 設定"_sj},
    {" 取消"_sj, "", " JUMP", "", "", "  ↑"_sj, "  ↓"_sj, " 全て"_sj, " ない"_sj, " 取得"_sj},
    {" 取消"_sj, "", " JUMP", "", "", "  ↑"_sj, "  ↓"_sj, "", "", " 取得"_sj},
    {" 終了"_sj, "", " JUMP", "", " 範囲"_sj, "  ↑"_sj, "  ↓"_sj, "", "", " 削除"_sj},
};
// Modes run from 1 to 4. Row 0 holds null pointers and just keeps the index equal to the mode.
const char* const kExtractionBars[5][10] = {
    {},
    {" 終了"_sj, "", " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 終了"_sj},
    {" 終了"_sj, " ﾌｧｲﾙ"_sj, " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 取得"_sj},
    {" 終了"_sj, "", " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 取得"_sj},
    {" 終了"_sj, "", " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 移動"_sj},
};
// Row 0 is for mode 0, row 1 for every other mode.
const char* const kStampListBars[2][10] = {
    {" 終了"_sj, "", " JUMP", "", "", "", "", "", "", " 消去"_sj},
    {" 取消"_sj, "", " JUMP", "", "", "", "", "", "", " 取得"_sj},
};
const char* const kViewerBar[10] = {" 終了"_sj, "", "", "", "", "", "", "", "", ""};
// Indexed by the kind filter; blanks bring the texts to one width.
const char* const kKindFilterTexts[6] = {"CDｼﾝｸﾞﾙ"_sj, "CDｱﾙﾊﾞﾑ"_sj, "VIDEO  ", "LASER  ", "その他 "_sj, "全て   "_sj};
// Indexed by the key type less 4, as the date keys follow the four text keys.
const char* const kDateKeyTexts[3] = {"発売日"_sj, "登録日"_sj, "ﾚﾝﾀﾙ開始"_sj};
const char* const kLatestTexts[4] = {"３０日前"_sj, "６０日前"_sj, "９０日前"_sj, "入荷予定"_sj};

// One byte for each list position, nonzero when marked. It outlives the screen, so the marks stay
// readable until extraction_list is called again.
uint8_t g_marks[MARK_CAPACITY];

// Tells whether the entry under the cursor holds a record. A failed read counts as an empty slot,
// so the keys that take an entry simply do nothing there.
bool Used(const ListView& v, CdRecord* r = nullptr) {
  CdRecord local;
  CdRecord* out = r ? r : &local;
  return GetListRecord(v.kind, v.current, out) == 0 && out->inUse;
}

// An answer other than 1 counts as no.
int AskAt17(const char* message, const char* message2 = nullptr) {
  return ask_confirm_at_row(17, message, message2) == 1;
}

// Slot 7 is the F8 label. It stays highlighted while the question and the printing last, and gets
// its normal colour back after a no as well.
void PrintList(int kind, int count, int lineType) {
  command_bar_mark(attr::MARKED_SLOT, 7);
  if (AskPrint("印刷します。"_sj) == 1) PrintRecordList(kind, count, lineType);
  command_bar_mark(attr::COMMAND_BAR, 7);
}

// Writes into the bottom border of the window, in the colour of the frame, `offset` columns from
// its left edge.
void BottomText(const ListView& v, int offset, const char* text) {
  set_attribute(v.window.frameAttribute);
  put_text_at(v.window.column + offset, v.window.row + v.window.height - 1, text);
  reset_attribute();
}

// Cuts the text to `width` columns and pads it with blanks, so a shorter key overwrites a longer
// one. A width of 30 gives 34 columns with the brackets. The width has to stay below the 64 bytes
// of `cut`.
std::string KeyText(const char* text, int width) {
  char cut[64], line[80];
  copy_columns(cut, text, width);
  std::snprintf(line, sizeof line, "[ %-*s ]", width, cut);
  return line;
}

std::string FoundText(int count) {
  char line[32];
  std::snprintf(line, sizeof line, "検出ﾃﾞｰﾀ数=[%5d]"_sj, count);
  return line;
}

// Key field 2 and unknown values give the barcode. The result points to the record's own field, so
// the record has to outlive it.
const char* SearchFieldText(const CdRecord& r, int keyField) {
  switch (keyField) {
    case 0: return r.title;
    case 1: return r.artist;
    case 3: return r.artistCode;
    default: return r.barcode;
  }
}

// Works on a copy of at most 63 bytes, because the blanks are removed in place and the record must
// keep its text.
std::string WithoutBlanks(const char* text) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  remove_all_blanks(buffer);
  return buffer;
}

// The entry whose title agrees with the key record's title over the shorter length.
int AgreeingEntry(int matches, const CdRecord& key) {
  const std::string wanted = WithoutBlanks(key.title);
  for (int i = 0; i < matches; ++i) {
    CdRecord r;
    // A failed read ends the search and leads to the default entry below.
    if (GetListRecord(BAGR, i, &r) != 0) break;
    const std::string title = WithoutBlanks(r.title);
    // Comparing over the shorter length lets a title that was cut off still agree: "ABC" and
    // "ABCDEF" are compared over 3 bytes and match. A blank title has length 0 and agrees with
    // anything.
    const size_t n = std::min(title.size(), wanted.size());
    if (title.compare(0, n, wanted, 0, n) == 0) return i;
  }
  // Without an agreeing title the cursor starts on the first entry.
  return 0;
}

// A match entry's database record goes to the deletion list and its slot is cleared.
int DeleteMatchedRecord(const CdRecord& r) {
  // The copy to the deletion list comes first. If it fails, the database slot is left as it was
  // and the record is not lost. The slot is found by the record's own registration position, since
  // its place in the match list says nothing about the database.
  if (add_to_deletion_list(r) != 0) return -1;
  return ClearListSlot(DATA, r.registrationPosition);
}

// The record page over a list; `move` steps the position for a movement key.
void RecordPage(int kind, const char* headerFormat, int* p, const std::function<bool(KeyCode, int*)>& move) {
  // Paired with PopScreen at the end, which both ways out of the loop reach.
  PushScreen();
  clear_from_row(1);
  open_record_page();
  // Each movement key steps the position as `move` says for it; the page is shown again
  // after every key.
  auto step = [p, &move] {
    // The result of `move` can be dropped, because the loop reads and shows the record again after
    // any key. `p` points to the caller's variable, which is thus stepped directly.
    move(running_key(), p);
    return Stay();
  };
  KeyTable keys{"CDﾃﾞｰﾀ表示"_sj, {
      {{FKey(1), key::ESC, key::RETURN}, kViewerBar[0], "表示を終わります。"_sj, [] { return Leave(0); }},
      {{key::UP, key::DOWN, key::LEFT, key::RIGHT}, nullptr, "前/次のﾚｺｰﾄﾞを表示します。"_sj, step},
      {{key::ROLL_UP, key::ROLL_DOWN}, nullptr, "10件先/前(Shift で100件、Alt で1000件)を表示します。"_sj, step},
      {{key::HOME_CLR, key::SHIFT_HOME_CLR}, nullptr, "最初/最後のﾚｺｰﾄﾞを表示します。"_sj, step},
  }};
  add_help_entry(keys);
  key_table_bars(keys, LIST_BAR_ATTRIBUTE, LIST_BAR2_ATTRIBUTE);
  for (;;) {
    CdRecord r;
    // A position that cannot be read closes the page.
    if (GetListRecord(kind, *p, &r) != 0) break;
    char header[48];
    // The format must hold exactly one %d conversion. Positions count from 0 inside and from 1 on
    // the screen.
    std::snprintf(header, sizeof header, headerFormat, *p + 1);
    put_text_at(2, 2, header);
    show_record(r);
    KeyStep outcome;
    // For a key without an entry `outcome` is not filled in, so the result of run_key_entry has to
    // be tested first.
    if (run_key_entry(keys, read_key(0), &outcome) && outcome.outcome == KeyOutcome::LEAVE) break;
  }
  PopScreen();
}

// Shared handling of the stamp lists (deletion and new registration).
int StampList(int kind, int column, int row, int mode, int* entry, int* result) {
  // The list is loaded when it is first needed. If that fails, -1 is returned and *entry and
  // *result stay untouched.
  if (!data_file_state().loaded[kind]) {
    int loaded = 0;
    if (LoadDefaultList(kind, &loaded) != 0) return -1;
  }
  // Any kind other than DEL_ is shown in the new-registration form.
  const bool deletion = kind == DEL_;
  ListView v = make_list_view(kind, deletion ? ROWS_DELETION : ROWS_NEW_REGISTRATION, column, row, 75, 13,
                              deletion ? "削除ﾃﾞｰﾀ"_sj : "登録日時ﾃﾞｰﾀ"_sj);
  // The view spans the whole capacity, so the cursor can stand on empty slots. That is why taking
  // an entry below checks Used first.
  v.count = ListCapacity(kind);
  list_open(v);
  const char* const* bar = kStampListBars[mode ? 1 : 0];
  KeyTable keys{deletion ? "削除ﾃﾞｰﾀ"_sj : "登録日時ﾃﾞｰﾀ"_sj, {}};
  if (mode == 0) {
    keys.entries = {
        {{FKey(1), key::ESC}, bar[0], "終わります。"_sj, [] { return Leave(0); }},
        {{FKey(10)}, bar[9], "範囲を指定して消去します。"_sj, [&v, bar] {
           // No erase hook is set, so the range's entries are just cleared in this list. `v` may
           // be captured by reference because the table is run before this function returns.
           RangeHooks h;
           h.commandBar = bar;
           run_range_mode(v, RANGE_ERASE, h);
           return Stay();
         }},
    };
  } else {
    // The values end up in *result: 0 when the entry under the cursor is taken, 1 when the user
    // backs out.
    keys.entries = {
        {{FKey(1), key::ESC}, bar[0], "選ばずに戻ります。"_sj, [] { return Leave(1); }},
        {{FKey(10), key::RETURN}, bar[9], "ｶｰｿﾙ位置のﾃﾞｰﾀを取得します。"_sj,
         [&v] { return Used(v) ? Leave(0) : Stay(); }},
    };
  }
  // The last lambda is the condition of the entry: without SHIFT, DEL does nothing here. Removing
  // a slot closes the gap, so the rows below change too and all of them are redrawn.
  keys.entries.push_back({{key::DEL}, nullptr, "Shift を押しながら: ｶｰｿﾙ位置のﾃﾞｰﾀを削除して詰めます。"_sj,
                          [&v, kind] {
                            remove_slot(kind, v.current);
                            return RedrawRows();
                          },
                          [] { return shift_held(); }});
  // The line type is 1 for the deletion list and 2 for the new registrations.
  keys.entries.push_back({{CtrlFKey(8)}, nullptr, "一覧を印刷します。"_sj, [&v, kind, deletion] {
                            PrintList(kind, v.count, deletion ? 1 : 2);
                            return Stay();
                          }});
  // The viewer receives the position by value, so paging through records there leaves this list's
  // cursor where it was.
  keys.entries.push_back({{ShiftFKey(8)}, nullptr, "ｶｰｿﾙ位置のﾃﾞｰﾀを表示します。"_sj, [&v, kind] {
                            record_viewer(kind, v.count, v.current);
                            return Stay();
                          }});
  *result = run_list_screen(v, keys, false);
  *entry = v.current;
  // 0 means that the screen was run, not that something was chosen. *entry holds the cursor
  // position even after a cancel.
  return 0;
}

}  // namespace

// `p` is this function's own copy. The lambda steps it within 0 to count - 1 while RecordPage
// shows the record it points to.
void record_viewer(int kind, int count, int p) {
  RecordPage(kind, "[ CDﾃﾞｰﾀ位置 %5d ]"_sj, &p, [count](KeyCode k, int* q) {
    // A page of one record: the ROLL keys step 10 records, with SHIFT 100, with GRPH 1000.
    ListCursor c;
    // A temporary cursor whose top is the shown record lets the record page share the movement
    // rules of the lists.
    c.top = *q;
    c.count = count;
    const Paging paging{PageRule::STEP_ENTRY, shift_held() ? 100 : grph_held() ? 1000 : 10};
    // Returning before the assignment below keeps the position for keys that do not move.
    if (cursor_move(c, k, false, paging) == CursorMove::NOT_MOVEMENT) return false;
    *q = c.current();
    return true;
  });
}

// Pages through the records with the list's own cursor, unlike record_viewer. While `hidden` is
// set, list_move changes the position but the drawing functions return early, so no row is painted
// over the record page. The list is not redrawn here afterwards.
void record_page_over_list(ListView& v, const char* headerFormat) {
  v.hidden = true;
  int p = v.current;
  RecordPage(v.kind, headerFormat, &p, [&v](KeyCode k, int* q) {
    if (!list_move(v, k)) return false;
    *q = v.current;
    return true;
  });
  v.hidden = false;
}

// Shows the matches already collected in BAGR and lets the user settle on one. The mode decides
// which keys exist: 0 sets or adds a record, 1 takes one, all or none, 2 takes one, 3 deletes.
// Count, cursor position and leaving value go back into the query.
int match_list(SearchSpec* query, const CdRecord& keyRecord) {
  // The mode indexes the label and leaving-value tables, so it is forced into their range.
  const int mode = std::clamp<int>(query->listMode, 0, 3);
  int matches = query->listCount;
  // Slots behind the matches may still hold entries of an earlier, longer search.
  ClearListFrom(BAGR, matches);
  ListView v = make_list_view(BAGR, ROWS_MATCH, query->listColumn, query->listRow, 61, 13, "一致ﾃﾞｰﾀ"_sj);
  // At least 10 rows, which is what a window 13 high shows. With 3 matches the cursor can thus
  // reach 7 empty rows, and mode 0 uses those for adding a record.
  auto recount = [&] { v.count = std::max(matches, 10); };
  recount();
  // `matches` is captured by reference, so the number in the border follows deletions and a new
  // search at the next full draw.
  v.drawBottom = [&] {
    BottomText(v, 2, FoundText(matches).c_str());
    BottomText(v, 20, KeyText(SearchFieldText(keyRecord, query->keyField), 30).c_str());
  };
  text_wind_open(v.window);
  // Placing the cursor also draws the list, so list_open, which would draw it once more, is not
  // used here.
  list_place(v, AgreeingEntry(matches, keyRecord));
  const char* const* bar = kMatchBars[mode];
  // An entry out of the list: its database record goes to the deletion list.
  auto deleteEntry = [&](int p) {
    // The record is read before its slot is removed, as its contents are needed afterwards for the
    // deletion list.
    CdRecord r;
    if (GetListRecord(BAGR, p, &r) != 0 || remove_slot(BAGR, p) != 0) return;
    if (r.inUse) {
      // An empty row can be removed too, but it was not counted as a match and has no database
      // record.
      DeleteMatchedRecord(r);
      matches = std::max(0, matches - 1);
    }
    recount();
  };
  RangeHooks hooks;
  hooks.commandBar = bar;
  // The slot is cleared, not closed up. range_erase goes on with the next position, so if slot 3
  // were closed, the old entry 4 would move into it and be skipped.
  hooks.eraseEntry = [](int p, const CdRecord& r) {
    if (ClearListSlot(BAGR, p) != 0) return -1;
    return DeleteMatchedRecord(r);
  };
  auto rangeErase = [&] {
    run_range_mode(v, RANGE_ERASE, hooks);
    return Stay();
  };
  // The value for backing out, by mode. It is the first number the mode's other keys do not use:
  // mode 0 leaves with 0 to replace and 1 to add, mode 1 with 0 for one, 1 for all and 2 for none,
  // mode 2 with 0 for the entry. Mode 3 has nothing to choose and ends with 0.
  static const int kLeaveValues[4] = {2, 3, 1, 0};
  KeyTable keys{"一致ﾃﾞｰﾀ"_sj, {}};
  keys.entries = {
      {{FKey(1), key::ESC}, bar[0], mode == 3 ? "終わります。"_sj : "選ばずに戻ります。"_sj,
       [mode] { return Leave(kLeaveValues[mode]); }},
      {{FKey(6), ShiftFKey(6)}, bar[5], "ｶｰｿﾙを上に動かします。"_sj, [] { return Move(key::UP); }},
      {{FKey(7), ShiftFKey(7)}, bar[6], "ｶｰｿﾙを下に動かします。"_sj, [] { return Move(key::DOWN); }},
      {{ShiftFKey(8)}, nullptr, "ｶｰｿﾙ位置のﾃﾞｰﾀを表示します。"_sj, [&v] {
         record_viewer(BAGR, v.count, v.current);
         return Stay();
       }},
  };
  auto add = [&](KeyEntry e) { keys.entries.push_back(std::move(e)); };
  if (mode == 0) {
    // RETURN decides by the row: an empty one offers adding and leaves with 1, a used one offers
    // replacing and leaves with 0. A no keeps the list open.
    add({{key::RETURN}, nullptr, "空き位置なら追加登録、登録済みなら差し替えて設定します。"_sj, [&v] {
           const bool used = Used(v);
           if (!used && AskAt17("追加登録します。"_sj)) return Leave(1);
           if (used && AskAt17("設定します。(差し替え)"_sj)) return Leave(0);
           return Stay();
         }});
    add({{FKey(10)}, bar[9], "ｶｰｿﾙ位置のﾃﾞｰﾀと差し替えて設定します。"_sj,
         [&v] { return Used(v) && AskAt17("設定します。(差し替え)"_sj) ? Leave(0) : Stay(); }});
    add({{FKey(9)}, bar[8], "追加登録します。"_sj,
         [&v] { return Used(v) && AskAt17("追加登録します。"_sj) ? Leave(1) : Stay(); }});
    add({{FKey(4)}, bar[3], "もう一度検索します。"_sj, [&] {
           // The search runs on a copy of the query, so what it writes there does not reach the
           // caller's query. The new count comes from the shared search state, and leftovers
           // behind it are cleared as at the start.
           SearchSpec again = *query;
           collect_matches(keyRecord, &again);
           matches = search_state().matchCount;
           ClearListFrom(BAGR, matches);
           recount();
           return RedrawRows();
         }});
    add({{FKey(8)}, bar[7], "ｶｰｿﾙ位置のﾃﾞｰﾀを削除します(削除ﾘｽﾄへ)。"_sj, [&] {
           if (!AskAt17("削除します。"_sj)) return Stay();
           deleteEntry(v.current);
           return RedrawRows();
         }});
    // The same deletion as F8 but without the question; needing SHIFT takes its place.
    add({{key::DEL}, nullptr, "Shift を押しながら: 聞かずに削除します。"_sj, [&] {
           deleteEntry(v.current);
           return RedrawRows();
         },
         [] { return shift_held(); }});
    add({{FKey(5)}, bar[4], "範囲を指定して消去します。"_sj, rangeErase});
  } else if (mode == 1) {
    add({{FKey(10), key::RETURN}, bar[9], "ｶｰｿﾙ位置のﾃﾞｰﾀを取得します。"_sj,
         [&v] { return Used(v) ? Leave(0) : Stay(); }});
    // Taking all or none does not depend on the row under the cursor, so Used is not asked.
    add({{FKey(8)}, bar[7], "一致したﾃﾞｰﾀを全て取得します。"_sj, [] { return Leave(1); }});
    add({{FKey(9)}, bar[8], "一致するﾃﾞｰﾀはないものとして進みます。"_sj, [] { return Leave(2); }});
  } else if (mode == 2) {
    add({{FKey(10), key::RETURN}, bar[9], "ｶｰｿﾙ位置のﾃﾞｰﾀを取得します。"_sj,
         [&v] { return Used(v) ? Leave(0) : Stay(); }});
  } else {
    // Shared by F10, RETURN and SHIFT+DEL. An empty row is left alone, so the blank rows that fill
    // the window stay.
    auto remove = [&] {
      if (!Used(v)) return Stay();
      deleteEntry(v.current);
      return RedrawRows();
    };
    add({{FKey(10), key::RETURN}, bar[9], "ｶｰｿﾙ位置のﾃﾞｰﾀを削除します(削除ﾘｽﾄへ)。"_sj, remove});
    add({{key::DEL}, nullptr, "Shift を押しながら: 同じく削除します。"_sj, remove, [] { return shift_held(); }});
    add({{FKey(5)}, bar[4], "範囲を指定して消去します。"_sj, rangeErase});
  }
  int result = run_list_screen(v, keys, true);
  // Deletions may have lowered the count, so the search state and the query both get the current
  // one.
  search_state().matchCount = matches;
  query->listCount = static_cast<int16_t>(matches);
  query->chosenEntry = static_cast<int16_t>(v.current);
  query->listResult = static_cast<int16_t>(result);
  row24_clear();
  return 0;
}

// Positions outside the mark array count as unmarked.
bool is_marked(int entry) { return entry >= 0 && entry < MARK_CAPACITY && g_marks[entry] != 0; }

namespace {

// Writes the used extraction entries as an addition file under a chosen name.
void ConvertToAdditionFile() {
  // Asked first because the addition list in memory is overwritten by the extracted records.
  if (!AskAt17("抽出ﾃﾞｰﾀの内容を追加ﾃﾞｰﾀﾌｧｲﾙ形式で書き込みます。"_sj, "追加ﾃﾞｰﾀの内容は抽出ﾃﾞｰﾀになります！"_sj)) return;
  std::string name = NamedFilePath(ADD_);
  // Leaving the window with a key other than RETURN, or with an empty name, gives up before
  // anything is changed.
  if (file_name_window(2, 20, 1, 64, name) != key::RETURN || name.empty()) return;
  if (CheckUserFileName(name.c_str(), true, true) != 0) return;
  // The name is kept, cut to 64 bytes, and offered the next time.
  NamedFilePath(ADD_) = name.substr(0, 64);
  ClearListFrom(ADD_, 0);
  const int capacity = ListCapacity(ADD_);
  int n = 0;
  // Used entries are packed together: entries 0, 2 and 5 become 0, 1 and 2 of the addition list.
  for (int i = 0; i < ListCapacity(REF_); ++i) {
    CdRecord r;
    if (GetListRecord(REF_, i, &r) != 0) return;
    if (!r.inUse) continue;
    // Tested just before a record is stored, so the message appears when a used record is left
    // over, not when the list is exactly full. The records that fitted are still saved.
    if (n >= capacity) {
      error_box("全ての登録は出来ませんでした。"_sj);
      break;
    }
    if (PutListRecord(ADD_, n++, r) != 0) return;
  }
  wait_box(0, 0, 1, attr::NOTICE_BOX, 4);
  int saved = SaveList(ADD_, name.c_str());
  wait_box(0, 0, 0, 0, 0);
  ShowSaveWarnings();
  // The list counts as loaded once memory and file agree, that is, after a successful save.
  if (saved == 0) data_file_state().loaded[ADD_] = 1;
}

}  // namespace

// Shows the extracted records in REF_. Mode 1 is for viewing, 2 takes one entry and can write an
// addition file, 3 takes marked entries and 4 moves to an entry. The cursor position and the
// leaving value go back into the query; marked entries are asked for with is_marked.
int extraction_list(ExtractSpec* query, const CdRecord& keyRecord) {
  const int mode = std::clamp<int>(query->listMode, 1, 4);
  const bool latest = query->mode == 1;
  const int found = query->listCount;
  // Marks belong to positions, so those of an earlier extraction would point to other records.
  std::memset(g_marks, 0, sizeof g_marks);
  ClearListFrom(REF_, found);
  // Mode 1 gets a taller window with 15 rows from a fixed screen row; the others show 10 rows
  // where the query places them.
  ListView v = make_list_view(REF_, ROWS_EXTRACTION, query->listColumn, mode == 1 ? 3 : query->listRow, 79,
                              mode == 1 ? 18 : 13, latest ? "情報ﾃﾞｰﾀ"_sj : "抽出ﾃﾞｰﾀ"_sj);
  // Key type 6 shows the artist and the rental start date, which suit the latest-information list.
  v.keyType = latest ? 6 : query->keyType;
  v.count = std::max(visible_rows(v), found);
  v.marks = g_marks;
  v.drawBottom = [&] {
    BottomText(v, 2, FoundText(found).c_str());
    BottomText(v, 22, KeyText(kKindFilterTexts[std::clamp<int>(latest ? query->latestKind : query->kindFilter, 0, 5)], 10).c_str());
    // Names what the list was made by. A date key shows its name, such as index 1 for key type 5,
    // while a text key shows the value searched for.
    const char* key = latest ? kLatestTexts[std::clamp<int>(query->latestRange, 0, 3)]
                      : query->keyType >= 4 ? kDateKeyTexts[std::clamp(query->keyType - 4, 0, 2)]
                      : query->keyType == 0 ? keyRecord.barcode
                      : query->keyType == 1 ? keyRecord.userCode
                      : query->keyType == 2 ? keyRecord.artistCode
                                           : keyRecord.artist;
    BottomText(v, 38, KeyText(key, 30).c_str());
  };
  list_open(v);
  const char* const* bar = kExtractionBars[mode];
  KeyTable keys{latest ? "情報ﾃﾞｰﾀ"_sj : "抽出ﾃﾞｰﾀ"_sj, {}};
  // Builds the handler for one direction; `reverse` is captured by value because the handler runs
  // after this call has returned. All slots change places, so the rows are redrawn.
  auto sort = [](bool reverse) {
    return [reverse] {
      int choice = 0;
      sort_menu(24, 14, REF_, ListCapacity(REF_), reverse, &choice);
      return RedrawRows();
    };
  };
  keys.entries = {
      {{FKey(6)}, bar[5], "前のﾍﾟｰｼﾞを表示します。"_sj, [] { return Move(key::ROLL_UP); }},
      {{FKey(7)}, bar[6], "次のﾍﾟｰｼﾞを表示します。"_sj, [] { return Move(key::ROLL_DOWN); }},
      {{FKey(4)}, bar[3], "並び換えます。"_sj, sort(false)},
      {{ShiftFKey(4)}, nullptr, "逆の順に並び換えます。"_sj, sort(true)},
      {{ShiftFKey(8)}, nullptr, "ｶｰｿﾙ位置のﾃﾞｰﾀを表示します。"_sj, [&v] {
         record_viewer(REF_, v.count, v.current);
         return Stay();
       }},
      {{CtrlFKey(8)}, nullptr, "一覧を印刷します。"_sj, [] {
         PrintList(REF_, ListCapacity(REF_), 4);
         return Stay();
       }},
  };
  auto add = [&](KeyEntry e) { keys.entries.push_back(std::move(e)); };
  // In mode 1 both keys just end the screen with 0. In the other modes 0 means that something was
  // taken, so cancelling needs 1.
  if (mode == 1) {
    add({{FKey(1), key::ESC}, bar[0], "終わります。"_sj, [] { return Leave(0); }});
    add({{FKey(10)}, bar[9], "終わります。"_sj, [] { return Leave(0); }});
  } else {
    add({{FKey(1), key::ESC}, bar[0], "選ばずに戻ります。"_sj, [] { return Leave(1); }});
  }
  if (mode == 3) {
    // Flips the mark between 0 and 1. With `thenDown` the cursor moves on, and follow_list_step
    // redraws the marked row before it does so.
    auto toggle = [&v](bool thenDown) {
      return [&v, thenDown] {
        if (v.current < MARK_CAPACITY) g_marks[v.current] ^= 1;
        return thenDown ? Move(key::DOWN) : RedrawCursorRow();
      };
    };
    add({{key::RETURN}, nullptr, "ｶｰｿﾙ位置に印を付けます/外します。"_sj, toggle(false)});
    add({{' '}, nullptr, "印を付けます/外して、次の行へ移ります。"_sj, toggle(true)});
    add({{FKey(10)}, bar[9], "印の付いたﾃﾞｰﾀを取得します(印がなければｶｰｿﾙ位置)。"_sj, [&v] {
           // With no mark set, the entry under the cursor is marked, so the caller finds its
           // choice through is_marked in both cases.
           if (std::none_of(g_marks, g_marks + MARK_CAPACITY, [](uint8_t m) { return m != 0; }) && v.current < MARK_CAPACITY)
             g_marks[v.current] = 1;
           return Leave(0);
         }});
  } else if (mode != 1) {
    // Modes 2 and 4 differ just in the help text; the caller acts on the entry.
    add({{FKey(10), key::RETURN}, bar[9],
         mode == 4 ? "ｶｰｿﾙ位置のﾃﾞｰﾀへ移動します。"_sj : "ｶｰｿﾙ位置のﾃﾞｰﾀを取得します。"_sj,
         [&v] { return Used(v) ? Leave(0) : Stay(); }});
  }
  if (mode == 2)
    add({{FKey(2)}, bar[1], "抽出ﾃﾞｰﾀを追加ﾃﾞｰﾀﾌｧｲﾙとして書き込みます。"_sj, [] {
           ConvertToAdditionFile();
           return Stay();
         }});
  int result = run_list_screen(v, keys, true);
  query->chosenEntry = static_cast<int16_t>(v.current);
  query->listResult = static_cast<int16_t>(result);
  row24_clear();
  return 0;
}

// Mode 0 offers erasing a range, any other mode choosing an entry, with 0 in *result for a choice
// and 1 for a cancel.
int deletion_list(int column, int row, int mode, int* entry, int* result) {
  return StampList(DEL_, column, row, mode, entry, result);
}

int new_registration_list(int column, int row, int mode, int* entry, int* result) {
  return StampList(NEW_, column, row, mode, entry, result);
}

}  // namespace velm
