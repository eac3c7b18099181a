/*
 * Shows the matches a search left in the BAGR list and lets the user choose, add or delete one.
 * The list mode picks the command bar, the extra keys and the "left" result; shared keys are set
 * first and the mode's own are appended. The local match count feeds the row count and the bottom
 * line, and goes back to the query and the search state at the end. The outcome travels in the
 * query's listResult and chosenEntry, not in the return value. Deleting an entry also moves its
 * database record to the deletion list.
 */
#include "screens/match_list.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/sjis/sjis_literal.h"
#include "core/text_util.h"
#include "database/record_lists.h"
#include "screens/list_view.h"
#include "screens/record_list_parts.h"
#include "screens/record_viewer.h"
#include "screens/screen_stack.h"
#include "storage/data_file.h"
#include "ui/screen_lines.h"
using velm::operator""_sj;

namespace velm {
namespace {

// The row is the numeric value of the list mode and the column is the function key less one, so
// bar[7] labels F8. The same key can have another meaning in another row: F10 takes a record in
// the first three modes and deletes one in the last.
const char* const kMatchBars[4][10] = {
    {" 取消"_sj, "", " JUMP", "再検索"_sj, " 消去"_sj, "  ↑"_sj, "  ↓"_sj, " 削除"_sj, " 追加"_sj, " 設定"_sj},
    {" 取消"_sj, "", " JUMP", "", "", "  ↑"_sj, "  ↓"_sj, " 全て"_sj, " ない"_sj, " 取得"_sj},
    {" 取消"_sj, "", " JUMP", "", "", "  ↑"_sj, "  ↓"_sj, "", "", " 取得"_sj},
    {" 終了"_sj, "", " JUMP", "", " 範囲"_sj, "  ↑"_sj, "  ↓"_sj, "", "", " 削除"_sj},
};

// Returns the record's own text, not a copy, so the result must not be used after the record is
// gone. A key field other than the three named cases gives the barcode.
const char* SearchFieldText(const CdRecord& r, SearchField keyField) {
  switch (keyField) {
    case SearchField::TITLE: return r.title;
    case SearchField::ARTIST: return r.artist;
    case SearchField::ARTIST_CODE: return r.artistCode;
    default: return r.barcode;
  }
}

// Works on a copy because remove_all_blanks changes its argument in place. At most 63 bytes of the
// text are kept, and they are cut before the blanks go.
std::string WithoutBlanks(const char* text) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  remove_all_blanks(buffer);
  return buffer;
}

// The entry whose title agrees with the key record's title over the shorter length.
int AgreeingEntry(int matches, const CdRecord& key) {
  // Both titles lose their blanks and are then compared over the shorter length, so "AB C" agrees
  // with "ABCDEF" because both begin with ABC. The first agreeing entry wins. Without one, or when
  // an entry can't be read first, the cursor starts at entry 0.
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

// A match entry's database record goes to the deletion list and its slot is cleared.
int DeleteMatchedRecord(const CdRecord& r) {
  // The copy to the deletion list comes first: if it fails, the database slot is left as it was
  // and the record is not lost. registrationPosition is the record's slot in DATA, not its place
  // in the match list.
  if (add_to_deletion_list(r) != 0) return -1;
  return ClearListSlot(DATA, r.registrationPosition);
}

}  // namespace

int match_list(SearchSpec* query, const CdRecord& keyRecord) {
  // The clamped number indexes both kMatchBars and kLeft, which have four rows each, so a listMode
  // outside 0 to 3 can't read past them.
  const int modeIndex = std::clamp(static_cast<int>(query->listMode), 0, 3);
  const MatchListMode mode = static_cast<MatchListMode>(modeIndex);
  int matches = query->listCount;
  ClearListFrom(BAGR, matches);
  ListView v = make_list_view(BAGR, ROWS_MATCH, query->listColumn, query->listRow, 61, 13, "一致ﾃﾞｰﾀ"_sj);
  // The list has at least ten rows: 3 matches give 10 rows, 12 give 12. The view doesn't follow
  // the match count by itself, so recount() must run after each change to it. Rows without a
  // record are why the key actions ask list_entry_used.
  auto recount = [&] { v.count = std::max(matches, 10); };
  recount();
  v.drawBottom = [&] {
    list_bottom_text(v, 2, found_count_text(matches).c_str());
    list_bottom_text(v, 20, bracketed_text(SearchFieldText(keyRecord, query->keyField), 30).c_str());
  };
  text_wind_open(v.window);
  list_place(v, AgreeingEntry(matches, keyRecord));
  const char* const* bar = kMatchBars[modeIndex];
  // An entry out of the list: its database record goes to the deletion list.
  auto deleteEntry = [&](int p) {
    // The record is read before remove_slot, as its data and database position are needed
    // afterwards. A failure of either call ends the deletion with the database untouched. An entry
    // not in use just leaves the list, without changing the database or the match count.
    CdRecord r;
    if (GetListRecord(BAGR, p, &r) != 0 || remove_slot(BAGR, p) != 0) return;
    if (r.inUse) {
      DeleteMatchedRecord(r);
      matches = std::max(0, matches - 1);
    }
    recount();
  };
  RangeHooks hooks;
  hooks.commandBar = bar;
  // Range mode calls this for an entry to erase. The list slot is cleared first, and the database
  // record is left alone if that fails.
  hooks.eraseEntry = [](int p, const CdRecord& r) {
    if (ClearListSlot(BAGR, p) != 0) return -1;
    return DeleteMatchedRecord(r);
  };
  auto rangeErase = [&] {
    run_range_mode(v, RANGE_ERASE, hooks);
    return Stay();
  };
  // Indexed by the mode, so the caller can tell which kind of list was left without a choice.
  // Being static, it can be used in the F1 action without a capture.
  static const MatchResult kLeft[4] = {MATCH_REGISTRATION_LEFT, MATCH_DISTRIBUTION_LEFT, MATCH_LOOKUP_LEFT,
                                       MATCH_DELETION_LEFT};
  KeyTable keys{"一致ﾃﾞｰﾀ"_sj, {}};
  keys.entries = {
      {{FKey(1), key::ESC}, bar[0], mode == MatchListMode::DELETION ? "終わります。"_sj : "選ばずに戻ります。"_sj,
       [modeIndex] { return Leave(kLeft[modeIndex]); }},
      {{FKey(6), ShiftFKey(6)}, bar[5], "ｶｰｿﾙを上に動かします。"_sj, [] { return Move(key::UP); }},
      {{FKey(7), ShiftFKey(7)}, bar[6], "ｶｰｿﾙを下に動かします。"_sj, [] { return Move(key::DOWN); }},
      {{ShiftFKey(8)}, nullptr, "ｶｰｿﾙ位置のﾃﾞｰﾀを表示します。"_sj, [&v] {
         record_viewer(BAGR, v.count, v.current);
         return Stay();
       }},
  };
  auto add = [&](KeyEntry e) { keys.entries.push_back(std::move(e)); };
  if (mode == MatchListMode::REGISTRATION) {
    // Enter depends on the row: an unused one offers to add the record, a used one offers to
    // replace it. A refused question keeps the list open.
    add({{key::RETURN}, nullptr, "空き位置なら追加登録、登録済みなら差し替えて設定します。"_sj, [&v] {
           const bool used = list_entry_used(v);
           if (!used && ask_below_list("追加登録します。"_sj)) return Leave(MATCH_ADD_NEW);
           if (used && ask_below_list("設定します。(差し替え)"_sj)) return Leave(MATCH_CHOSEN);
           return Stay();
         }});
    add({{FKey(10)}, bar[9], "ｶｰｿﾙ位置のﾃﾞｰﾀと差し替えて設定します。"_sj,
         [&v] { return list_entry_used(v) && ask_below_list("設定します。(差し替え)"_sj) ? Leave(MATCH_CHOSEN) : Stay(); }});
    add({{FKey(9)}, bar[8], "追加登録します。"_sj,
         [&v] { return list_entry_used(v) && ask_below_list("追加登録します。"_sj) ? Leave(MATCH_ADD_NEW) : Stay(); }});
    // The new search runs on a copy of the query, so the caller's search fields stay as they were.
    // The new count must be taken before ClearListFrom and recount(), which both depend on it.
    add({{FKey(4)}, bar[3], "もう一度検索します。"_sj, [&] {
           SearchSpec again = *query;
           collect_matches(keyRecord, &again);
           matches = search_state().matchCount;
           ClearListFrom(BAGR, matches);
           recount();
           return RedrawRows();
         }});
    add({{FKey(8)}, bar[7], "ｶｰｿﾙ位置のﾃﾞｰﾀを削除します(削除ﾘｽﾄへ)。"_sj, [&] {
           if (!ask_below_list("削除します。"_sj)) return Stay();
           deleteEntry(v.current);
           return RedrawRows();
         }});
    // The extra condition makes this entry apply only while Shift is held. It does the work of F8
    // without its question.
    add({{key::DEL}, nullptr, "Shift を押しながら: 聞かずに削除します。"_sj, [&] {
           deleteEntry(v.current);
           return RedrawRows();
         },
         [] { return shift_held(); }});
    add({{FKey(5)}, bar[4], "範囲を指定して消去します。"_sj, rangeErase});
  } else if (mode == MatchListMode::DISTRIBUTION) {
    add({{FKey(10), key::RETURN}, bar[9], "ｶｰｿﾙ位置のﾃﾞｰﾀを取得します。"_sj,
         [&v] { return list_entry_used(v) ? Leave(MATCH_CHOSEN) : Stay(); }});
    add({{FKey(8)}, bar[7], "一致したﾃﾞｰﾀを全て取得します。"_sj, [] { return Leave(MATCH_TAKE_ALL); }});
    add({{FKey(9)}, bar[8], "一致するﾃﾞｰﾀはないものとして進みます。"_sj, [] { return Leave(MATCH_NONE_IS_IT); }});
  } else if (mode == MatchListMode::CODE_LOOKUP) {
    add({{FKey(10), key::RETURN}, bar[9], "ｶｰｿﾙ位置のﾃﾞｰﾀを取得します。"_sj,
         [&v] { return list_entry_used(v) ? Leave(MATCH_CHOSEN) : Stay(); }});
  } else {
    // Shared by F10, Enter and Shift+DEL. In this mode no question is asked, and an unused row is
    // ignored.
    auto remove = [&] {
      if (!list_entry_used(v)) return Stay();
      deleteEntry(v.current);
      return RedrawRows();
    };
    add({{FKey(10), key::RETURN}, bar[9], "ｶｰｿﾙ位置のﾃﾞｰﾀを削除します(削除ﾘｽﾄへ)。"_sj, remove});
    add({{key::DEL}, nullptr, "Shift を押しながら: 同じく削除します。"_sj, remove, [] { return shift_held(); }});
    add({{FKey(5)}, bar[4], "範囲を指定して消去します。"_sj, rangeErase});
  }
  int result = run_list_screen(v, keys, true);
  // The local count is written to both places that hold it, since searching again or deleting may
  // have changed it. chosenEntry is the cursor's last row even when the user left without
  // choosing, so listResult must be looked at first.
  search_state().matchCount = matches;
  query->listCount = static_cast<int16_t>(matches);
  query->chosenEntry = static_cast<int16_t>(v.current);
  query->listResult = static_cast<MatchResult>(result);
  row24_clear();
  return 0;
}

// Overwrites the query's place, mode and count before opening the list, so the caller need not set
// them. The matches must have been collected already, as the count comes from the search state.
int match_list_over_page(SearchSpec* query, MatchListMode mode, const CdRecord& key) {
  query->listColumn = 18;
  query->listRow = 10;
  query->listMode = mode;
  query->listCount = static_cast<int16_t>(search_state().matchCount);
  PushScreen();
  int status = match_list(query, key);
  PopScreen();
  return status;
}

}  // namespace velm
