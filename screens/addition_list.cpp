/*
 * Runs the list screen of the addition list in two modes: editing the whole list, or picking one
 * entry from it. addition_list builds the view and a table of keys for the mode, AddSharedKeys
 * adds those common to both, and run_list_screen then calls the key actions until one leaves. The
 * actions change the list ADD_ directly and return whether to redraw, stay or leave. Only the
 * finish question of the edit mode saves the list under its default name or drops the changes. The
 * cursor place in g_state is shared by both modes.
 */
#include "screens/addition_list.h"

#include <algorithm>

#include "core/user_port.h"
#include "screens/bulk_register.h"
#include "screens/database_screen.h"
#include "screens/extract_dialog.h"
#include "screens/sort_menu.h"
#include "screens/file_names.h"
#include "screens/record_viewer.h"
#include "screens/list_view.h"
#include "database/record_lists.h"
#include "screens/record_screen.h"
#include "print/list_printer.h"
#include "storage/data_file.h"
#include "screens/screen_stack.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// Indexed by ListMode, so the rows must keep its order: the edit bar first, then the pick bar. The
// key tables take their labels from these slots by number.
const char* const kBars[2][10] = {
    {" 終了"_sj, " ﾌｧｲﾙ"_sj, " JUMP", " 並換"_sj, " 抽出"_sj, " 選択"_sj, " 表示"_sj, " 登録"_sj, " 移動"_sj, " 消去"_sj},
    {" 取消"_sj, " ﾌｧｲﾙ"_sj, " JUMP", "", "", "", "", "s+追加"_sj, " 追加"_sj, " 取得"_sj},
};

// The place of the list between openings, and the database position of the last choice.
struct AdditionListState {
  int top = 0;
  int cursorRow = 0;
  int lastPick = 0;
};
AdditionListState g_state;

// In pick mode the list shows up to the last used entry (at least ten rows), so that an
// entry behind a gap left by an erase or a move is still shown.
int PickCount() {
  // Scans back from the end and stops at the first used entry. With entries 0 and 14 used it gives
  // 15 rows, gaps included; an empty list, or a failed read before one is found, gives 10.
  int last = -1;
  for (int i = ListCapacity(ADD_) - 1; i >= 0 && last < 0; --i) {
    CdRecord r;
    if (GetListRecord(ADD_, i, &r) != 0) break;
    if (r.inUse) last = i;
  }
  return std::max(last + 1, 10);
}

// Marked extraction entries are copied over the list from the current entry on.
void CopyMarked(ListView& v) {
  // Entries are overwritten, not pushed down: with the cursor on 5, three marked records replace
  // 5, 6 and 7. The callback returns false once the list is full or a record cannot be stored.
  int to = v.current;
  take_marked_extraction([&to](const CdRecord& r) {
    if (to >= ListCapacity(ADD_)) {
      error_box("全ての登録は出来ませんでした。"_sj);
      return false;
    }
    return PutListRecord(ADD_, to++, r) == 0;
  });
}

// A database record chosen for the current entry.
void SelectDatabaseRecord(ListView& v) {
  CdRecord entry;
  if (GetListRecord(ADD_, v.current, &entry) != 0) return;
  int position = g_state.lastPick;
  // A used entry opens the database at the record with its barcode, if one is found; an empty or
  // unmatched entry opens it at the last choice.
  if (entry.inUse) {
    SearchSpec query;
    query.keyField = SearchField::BARCODE;
    query.ignoreBlanks = 0;
    if (find_first_match(entry, &query) == 0 && query.found) position = query.foundPosition;
  }
  int chosen = position;
  CdRecord record;
  int ended = pick_database_record(position, &chosen, &record);
  // Any other key leaves both the entry and the remembered position as they were.
  if (ended == key::RETURN || ended == FKey(10)) {
    g_state.lastPick = chosen;
    PutListRecord(ADD_, v.current, record);
  }
}

// The entry under the cursor registered into the database; it leaves the addition list.
void RegisterEntry(ListView& v, bool lookForMatches) {
  CdRecord r;
  if (GetListRecord(ADD_, v.current, &r) != 0 || !r.inUse) return;
  // The date is set on the copy only, so an entry that is not registered keeps its own date in the
  // list.
  r.dataRegistrationDate = TodayDate();
  PushScreen();
  int registered = register_into_database(&r, lookForMatches);
  PopScreen();
  // The entry is removed only after a successful registration; otherwise it stays and can be tried
  // again. Removing it first would lose the record on a failure.
  if (registered == 0) remove_slot(ADD_, v.current);
}

// f･8 of the edit mode: every used entry, or a range chosen in the range mode, registered
// into the database at once.
void RegisterInBulk(ListView& v, const RangeHooks& listHooks) {
  static const char* const kEntries[3] = {"1:全て登録"_sj, "2:範囲指定"_sj, "0:取り消し"_sj};
  enum { REGISTER_ALL, REGISTER_RANGE };  // the menu's entries before its cancel
  command_bar_mark(attr::MARKED_SLOT, 7);
  const int choice = numbered_menu(60, 15, 16, kEntries, 3, "登録"_sj);
  command_bar_mark(attr::COMMAND_BAR, 7);
  if (choice == REGISTER_ALL) {
    register_addition_range(0, ListCapacity(ADD_) - 1);
  } else if (choice == REGISTER_RANGE) {
    // A copy, because the caller's hooks also serve the move and erase keys, which must not
    // inherit this help text and end action.
    RangeHooks hooks = listHooks;
    hooks.markSlot = 7;
    hooks.endHelp = "ｶｰｿﾙ位置を始点に、次に終点に決めます(終点で登録します)。"_sj;
    hooks.endAction = [](int lo, int hi) { register_addition_range(lo, hi); };
    run_range_mode(v, RANGE_ERASE, hooks);
  }
}

// The finish question of the edit mode: true when the list is left.
bool AskLeave() {
  LeaveQuestion q;
  q.confirmSave = "登録終了します！"_sj;
  q.confirmDiscard = true;
  q.save = [] {
    wait_box(0, 0, 1, attr::NOTICE_BOX, 4);
    int saved = SaveListWithBackup(ADD_, system_control().backupFiles());
    wait_box(0, 0, 0, 0, 0);
    return saved;
  };
  // Clearing the flag drops the changes: the next opening in edit mode loads the list from its
  // file again. Until something loads it, pick mode returns -1.
  q.discard = [] { data_file_state().loaded[ADD_] = 0; };
  return ask_leave_with_save(q);
}

// The keys of both modes: the file, sort, extraction, record page and export.
void AddSharedKeys(KeyTable& keys, ListView& v, ListMode mode, const char* const* bar) {
  // The actions outlive this function, so they hold copies of this pointer and of the mode rather
  // than references to local names. The view itself must last as long as the key table.
  ListView* view = &v;
  auto recountInPick = [view, mode] {
    // A loaded file or copied records can move the last used entry, so pick mode counts its rows
    // again; edit mode shows the full capacity throughout.
    if (mode == LIST_PICK) view->count = PickCount();
  };
  auto sort = [](bool reverse) {
    return [reverse] {
      int choice = 0;
      sort_menu(24, 14, ADD_, ListCapacity(ADD_), reverse, &choice);
      return RedrawRows();
    };
  };
  keys.entries.push_back({{FKey(2)}, bar[1], "追加ﾃﾞｰﾀを名前を付けて読み込み/書き込みします。"_sj, [mode, recountInPick] {
                            int key = key::ESC;
                            LoadOrSaveByName(ADD_, mode == LIST_EDIT, FILE_READ, &key);
                            recountInPick();
                            return RedrawRows();
                          }});
  // The pick bar has no labels for sort, extraction and record page, so there these keys are
  // entered without a slot.
  const bool edit = mode == LIST_EDIT;
  keys.entries.push_back({{FKey(4)}, edit ? 3 : NO_SLOT, edit ? bar[3] : nullptr, "並び換えます。"_sj, sort(false)});
  keys.entries.push_back({{ShiftFKey(4)}, nullptr, "逆の順に並び換えます。"_sj, sort(true)});
  keys.entries.push_back({{FKey(5)}, edit ? 4 : NO_SLOT, edit ? bar[4] : nullptr,
                          "抽出したﾃﾞｰﾀの印の付いたものを追加ﾃﾞｰﾀにします。"_sj, [view, recountInPick] {
                            CopyMarked(*view);
                            recountInPick();
                            return RedrawRows();
                          }});
  keys.entries.push_back({{FKey(7)}, edit ? 6 : NO_SLOT, edit ? bar[6] : nullptr,
                          "ｶｰｿﾙ位置のﾃﾞｰﾀをﾃﾞｰﾀ画面で表示します。"_sj, [view] {
                            record_page_over_list(*view, "[ 追加CDﾃﾞｰﾀ位置 %5d ]"_sj);
                            return RedrawRows();
                          }});
  keys.entries.push_back({{CtrlFKey(2)}, nullptr, "ﾃｷｽﾄﾌｧｲﾙに書き出します(-notcipher で起動した時だけ)。"_sj, [] {
                            text_export(ADD_, ListCapacity(ADD_));
                            return RedrawRows();
                          }});
}

}  // namespace

int addition_list(int column, int row, ListMode mode, int* entry, ListResult* result) {
  const bool edit = mode == LIST_EDIT;
  if (!data_file_state().loaded[ADD_]) {
    // Pick mode does not load the list itself. On this return and the one below, *entry and
    // *result are left unset, so the caller must check for -1 first.
    if (!edit) return -1;
    int loaded = 0;
    if (LoadDefaultList(ADD_, &loaded) != 0) return -1;
  }
  ListView v = make_list_view(ADD_, ROWS_ADDITION, column, row, 79, edit ? 18 : 13, "追加ﾃﾞｰﾀ"_sj);
  v.count = edit ? ListCapacity(ADD_) : PickCount();
  v.top = g_state.top;
  v.window.cursorRow = static_cast<int16_t>(g_state.cursorRow);
  if (edit) clear_from_row(1);
  list_open(v);
  const char* const* bar = kBars[mode];
  RangeHooks hooks;
  hooks.commandBar = kBars[0];
  KeyTable keys{"追加ﾃﾞｰﾀ"_sj, {}};
  auto used = [&v] {
    CdRecord r;
    return GetListRecord(ADD_, v.current, &r) == 0 && r.inUse;
  };
  if (!edit) {
    auto registerEntry = [&v](bool lookForMatches) {
      // lookForMatches is copied because it ends with the outer call, long before the key is
      // pressed. The rows are counted again since a registered entry leaves the list.
      return [&v, lookForMatches] {
        RegisterEntry(v, lookForMatches);
        v.count = PickCount();
        return RedrawRows();
      };
    };
    keys.entries = {
        {{FKey(10), key::RETURN}, bar[9], "ｶｰｿﾙ位置のﾃﾞｰﾀを取得します。"_sj,
         [used] { return used() ? LeaveWith(ListResult::TAKEN) : Stay(); }},
        {{FKey(1), key::ESC}, bar[0], "選ばずに戻ります。"_sj, [] { return LeaveWith(ListResult::CANCELLED); }},
        {{FKey(9)}, bar[8], "ｶｰｿﾙ位置のﾃﾞｰﾀをﾃﾞｰﾀﾍﾞｰｽに登録します(一致するﾃﾞｰﾀを探します)。"_sj, registerEntry(true)},
        {{ShiftFKey(8)}, 7, bar[7], "探さずに、ﾃﾞｰﾀﾍﾞｰｽの最初の空きに登録します。"_sj, registerEntry(false)},
    };
  } else {
    auto range = [&](RangeOperation op, int slot) {
      // op and slot are parameters that end when range returns, so they are copied; v and hooks
      // live until the list screen ends and are referenced. The slot is set just before each run
      // because both range keys share one hooks object.
      return [&, op, slot] {
        hooks.markSlot = slot;
        run_range_mode(v, op, hooks);
        return Stay();
      };
    };
    keys.entries = {
        {{FKey(1), key::ESC}, bar[0], "終わります(保存するか聞きます)。"_sj, [] { return AskLeave() ? LeaveWith(ListResult::CLOSED) : Stay(); }},
        {{FKey(6), key::RETURN}, bar[5], "ﾃﾞｰﾀﾍﾞｰｽから選んだﾚｺｰﾄﾞをｶｰｿﾙ位置に入れます。"_sj, [&v] {
           SelectDatabaseRecord(v);
           return RedrawRows();
         }},
        {{FKey(8)}, bar[7], "全ての、または範囲を指定したﾃﾞｰﾀをﾃﾞｰﾀﾍﾞｰｽの空きに登録します。"_sj, [&] {
           RegisterInBulk(v, hooks);
           return RedrawRows();
         }},
        {{FKey(9)}, bar[8], "範囲を指定して移動します。"_sj, range(RANGE_MOVE, 8)},
        {{FKey(10)}, bar[9], "範囲を指定して消去します。"_sj, range(RANGE_ERASE, 9)},
        {{key::INS}, nullptr, "Shift を押しながら: ｶｰｿﾙ位置に空きを入れます。"_sj, [&v] {
           insert_slot(ADD_, v.current);
           return RedrawRows();
         },
         [] { return shift_held(); }},
        {{key::DEL}, nullptr, "Shift を押しながら: ｶｰｿﾙ位置のﾃﾞｰﾀを削除して詰めます。"_sj, [&v] {
           remove_slot(ADD_, v.current);
           return RedrawRows();
         },
         [] { return shift_held(); }},
        {{CtrlFKey(8)}, nullptr, "追加ﾃﾞｰﾀを印刷します。"_sj, [&v] {
           if (AskPrint("印刷します。"_sj) == ANSWER_YES) PrintRecordList(ADD_, v.count, CODE_LINES);
           return Stay();
         }},
    };
  }
  // This must follow the assignments to keys.entries above, which replace the whole table and
  // would drop the shared keys.
  AddSharedKeys(keys, v, mode, bar);
  *result = static_cast<ListResult>(run_list_screen(v, keys, false));
  // The place is kept however the list was left. *entry is likewise the cursor position even after
  // a cancel, so it counts as a choice only when *result is TAKEN.
  g_state.top = v.top;
  g_state.cursorRow = v.window.cursorRow;
  *entry = v.current;
  return 0;
}

}  // namespace velm
