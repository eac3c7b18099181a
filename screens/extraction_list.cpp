/*
 * Shows the found records in a list whose keys, command bar and bottom texts depend on the mode,
 * and reports through the query how it was closed and where the cursor stood. The key table starts
 * with the entries common to all modes and then gets those of the current mode before
 * run_list_screen takes over. The marks are static: opening a list clears them, and after closing
 * they stay readable through is_marked until the next opening. In pick mode the found records can
 * also be written out as an addition file.
 */
#include "screens/extraction_list.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/sjis/sjis_literal.h"
#include "screens/sort_menu.h"
#include "screens/file_names.h"
#include "screens/list_view.h"
#include "screens/record_list_parts.h"
#include "screens/record_viewer.h"
#include "storage/data_file.h"
#include "storage/file_access.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
using velm::operator""_sj;

namespace velm {
namespace {

// Rows are indexed by the list mode, 1 to 4, with row 0 left empty. Columns follow the function
// keys from F1, so bar[5] belongs to F6.
const char* const kExtractionBars[5][10] = {
    {},
    {" 終了"_sj, "", " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 終了"_sj},
    {" 終了"_sj, " ﾌｧｲﾙ"_sj, " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 取得"_sj},
    {" 終了"_sj, "", " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 取得"_sj},
    {" 終了"_sj, "", " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 移動"_sj},
};
const char* const kKindFilterTexts[6] = {"CDｼﾝｸﾞﾙ"_sj, "CDｱﾙﾊﾞﾑ"_sj, "VIDEO  ", "LASER  ", "その他 "_sj, "全て   "_sj};
const char* const kDateKeyTexts[3] = {"発売日"_sj, "登録日"_sj, "ﾚﾝﾀﾙ開始"_sj};
const char* const kLatestTexts[4] = {"３０日前"_sj, "６０日前"_sj, "９０日前"_sj, "入荷予定"_sj};

// One byte per list entry, also given to the list view for display. Entries from MARK_CAPACITY on
// cannot be marked.
uint8_t g_marks[MARK_CAPACITY];

// Writes the used extraction entries as an addition file under a chosen name.
void ConvertToAdditionFile() {
  if (!ask_below_list("抽出ﾃﾞｰﾀの内容を追加ﾃﾞｰﾀﾌｧｲﾙ形式で書き込みます。"_sj, "追加ﾃﾞｰﾀの内容は抽出ﾃﾞｰﾀになります！"_sj)) return;
  // The name window starts with the last addition file name; the new one is stored only after the
  // name check passed.
  std::string name = NamedFilePath(ADD_);
  if (file_name_window(2, 20, FILE_WRITE, 64, name) != key::RETURN || name.empty()) return;
  if (CheckUserFileName(name.c_str(), true, true) != 0) return;
  NamedFilePath(ADD_) = name.substr(0, 64);
  // Emptied first, so that no former entries remain behind the copied ones.
  ClearListFrom(ADD_, 0);
  const int capacity = ListCapacity(ADD_);
  // n is the next free slot and advances only for used entries, which closes the gaps: used
  // entries 0, 2 and 5 land in slots 0, 1 and 2.
  int n = 0;
  for (int i = 0; i < ListCapacity(REF_); ++i) {
    CdRecord r;
    if (GetListRecord(REF_, i, &r) != 0) return;
    if (!r.inUse) continue;
    // A full addition list stops the copying, but what fitted is still saved.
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
  // The list counts as loaded only once the file was written.
  if (saved == 0) data_file_state().loaded[ADD_] = 1;
}

}  // namespace

bool is_marked(int entry) { return entry >= 0 && entry < MARK_CAPACITY && g_marks[entry] != 0; }

int extraction_list(ExtractSpec* query, const CdRecord& keyRecord) {
  // Keeps the mode within the rows of kExtractionBars whatever the query holds.
  const int modeIndex = std::clamp(static_cast<int>(query->listMode), 1, 4);
  const ExtractionListMode mode = static_cast<ExtractionListMode>(modeIndex);
  const bool view = mode == ExtractionListMode::VIEW;
  const bool latest = query->mode == ExtractMode::LATEST;
  const int found = query->listCount;
  std::memset(g_marks, 0, sizeof g_marks);
  // Entries beyond the found ones may still hold an earlier extraction; they are emptied so that
  // they are neither shown nor taken.
  ClearListFrom(REF_, found);
  ListView v = make_list_view(REF_, ROWS_EXTRACTION, query->listColumn, view ? 3 : query->listRow, 79,
                              view ? 18 : 13, latest ? "情報ﾃﾞｰﾀ"_sj : "抽出ﾃﾞｰﾀ"_sj);
  v.keyType = latest ? static_cast<int>(EXTRACT_RENTAL_START) : query->keyType;
  // A short result is padded to a full page, so the cursor can stand on an empty line. That is why
  // picking tests list_entry_used.
  v.count = std::max(visible_rows(v), found);
  v.marks = g_marks;
  v.drawBottom = [&] {
    list_bottom_text(v, 2, found_count_text(found).c_str());
    list_bottom_text(v, 22, bracketed_text(kKindFilterTexts[std::clamp<int>(latest ? query->latestKind : query->kindFilter, 0, ALL_KINDS)], 10).c_str());
    // The period for a latest-data query, the name of the date key for a date search, and the
    // typed key text otherwise.
    const char* key = latest ? kLatestTexts[std::clamp<int>(query->latestRange, LATEST_30_DAYS, LATEST_NOT_STARTED)]
                      : query->keyType >= EXTRACT_RELEASE_DATE
                          ? kDateKeyTexts[std::clamp(query->keyType - EXTRACT_RELEASE_DATE, 0, 2)]
                      : query->keyType == EXTRACT_BARCODE     ? keyRecord.barcode
                      : query->keyType == EXTRACT_USER_CODE   ? keyRecord.userCode
                      : query->keyType == EXTRACT_ARTIST_CODE ? keyRecord.artistCode
                                                              : keyRecord.artist;
    list_bottom_text(v, 38, bracketed_text(key, 30).c_str());
  };
  list_open(v);
  const char* const* bar = kExtractionBars[modeIndex];
  KeyTable keys{latest ? "情報ﾃﾞｰﾀ"_sj : "抽出ﾃﾞｰﾀ"_sj, {}};
  // Builds the action for F4 and SHIFT+F4. The flag is captured by value because the action
  // outlives this call.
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
         print_list_asked(REF_, ListCapacity(REF_), 4);
         return Stay();
       }},
  };
  auto add = [&](KeyEntry e) { keys.entries.push_back(std::move(e)); };
  // View mode has no cancel: F1, ESC and F10 all close it with CHOSEN.
  const KeyStep closed = LeaveWith(ExtractionResult::CHOSEN);
  if (view) {
    add({{FKey(1), key::ESC}, bar[0], "終わります。"_sj, [closed] { return closed; }});
    add({{FKey(10)}, bar[9], "終わります。"_sj, [closed] { return closed; }});
  } else {
    add({{FKey(1), key::ESC}, bar[0], "選ばずに戻ります。"_sj, [] { return LeaveWith(ExtractionResult::CANCELLED); }});
  }
  if (mode == ExtractionListMode::MARK) {
    auto toggle = [&v](bool thenDown) {
      return [&v, thenDown] {
        // Flips the mark, so the same key sets and removes it. The space key then moves down,
        // which lets a run of entries be marked quickly.
        if (v.current < MARK_CAPACITY) g_marks[v.current] ^= 1;
        return thenDown ? Move(key::DOWN) : RedrawCursorRow();
      };
    };
    add({{key::RETURN}, nullptr, "ｶｰｿﾙ位置に印を付けます/外します。"_sj, toggle(false)});
    add({{' '}, nullptr, "印を付けます/外して、次の行へ移ります。"_sj, toggle(true)});
    add({{FKey(10)}, bar[9], "印の付いたﾃﾞｰﾀを取得します(印がなければｶｰｿﾙ位置)。"_sj, [&v] {
           // With no mark set, the cursor's entry is marked, so a caller that walks the marks
           // needs no separate case for a single choice.
           if (std::none_of(g_marks, g_marks + MARK_CAPACITY, [](uint8_t m) { return m != 0; }) && v.current < MARK_CAPACITY)
             g_marks[v.current] = 1;
           return LeaveWith(ExtractionResult::CHOSEN);
         }});
  } else if (!view) {
    add({{FKey(10), key::RETURN}, bar[9],
         mode == ExtractionListMode::GO_TO ? "ｶｰｿﾙ位置のﾃﾞｰﾀへ移動します。"_sj : "ｶｰｿﾙ位置のﾃﾞｰﾀを取得します。"_sj,
         [&v] { return list_entry_used(v) ? LeaveWith(ExtractionResult::CHOSEN) : Stay(); }});
  }
  if (mode == ExtractionListMode::PICK)
    add({{FKey(2)}, bar[1], "抽出ﾃﾞｰﾀを追加ﾃﾞｰﾀﾌｧｲﾙとして書き込みます。"_sj, [] {
           ConvertToAdditionFile();
           return Stay();
         }});
  int result = run_list_screen(v, keys, true);
  // The cursor position is stored after a cancel too, so chosenEntry means a choice only when
  // listResult is CHOSEN.
  query->chosenEntry = static_cast<int16_t>(v.current);
  query->listResult = static_cast<ExtractionResult>(result);
  row24_clear();
  return 0;
}

}  // namespace velm
