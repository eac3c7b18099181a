#include <algorithm>

#include "database/database_screen.h"
#include "database/extract_dialog.h"
#include "database/file_names.h"
#include "database/list_screens.h"
#include "database/list_view.h"
#include "database/record_lists.h"
#include "database/record_screen.h"
#include "print/list_printer.h"
#include "storage/data_file.h"
#include "database/screen_stack.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
#include "core/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

const char* const kBars[2][10] = {
    {" 終了"_sj, " ﾌｧｲﾙ"_sj, " JUMP", " 並換"_sj, " 抽出"_sj, " 選択"_sj, " 表示"_sj, "", " 移動"_sj, " 消去"_sj},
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
  int key = 27;
  ExtractSpec result;
  extract_dialog(3, &key, &result);
  if (key != 13 || result.listResult != 0) return;
  int to = v.current;
  for (int i = 0; i < 500; ++i) {
    if (!is_marked(i)) continue;
    CdRecord r;
    if (GetListRecord(REF_, i, &r) != 0 || !r.inUse) continue;
    if (to >= ListCapacity(ADD_)) {
      message_box(20, 10, 0x40, 4, "全ての登録は出来ませんでした。"_sj, nullptr);
      break;
    }
    if (PutListRecord(ADD_, to++, r) != 0) break;
  }
}

// A database record chosen for the current entry.
void SelectDatabaseRecord(ListView& v) {
  CdRecord entry;
  if (GetListRecord(ADD_, v.current, &entry) != 0) return;
  int position = g_state.lastPick;
  if (entry.inUse) {
    SearchSpec query;
    query.keyField = 2;
    query.ignoreBlanks = 0;
    if (find_first_match(entry, &query) == 0 && query.found) position = query.foundPosition;
  }
  int chosen = position;
  CdRecord record;
  int ended = pick_database_record(position, &chosen, &record);
  if (ended == key::RETURN || ended == FKey(10)) {
    g_state.lastPick = chosen;
    PutListRecord(ADD_, v.current, record);
  }
}

// The entry under the cursor registered into the database; it leaves the addition list.
void RegisterEntry(ListView& v, bool lookForMatches) {
  CdRecord r;
  if (GetListRecord(ADD_, v.current, &r) != 0 || !r.inUse) return;
  r.dataRegistrationDate = TodayDate();
  PushScreen();
  int registered = register_into_database(&r, lookForMatches);
  PopScreen();
  if (registered == 0) remove_slot(ADD_, v.current);
}

// The finish question of the edit mode: true when the list is left.
bool AskLeave() {
  int answer = ask_exit_save_at_row(12);
  if (answer == 1) {
    if (!ask_yes_no_at(20, 12, "登録終了します！"_sj)) return false;
    wait_box(0, 0, 1, 0xA0, 4);
    int saved = SaveListWithBackup(ADD_, system_control().backupFiles());
    wait_box(0, 0, 0, 0, 0);
    return saved == 0;
  }
  if (answer == 0) {
    if (!ask_yes_no_at(20, 12, "破棄終了します！"_sj)) return false;
    data_file_state().loaded[ADD_] = 0;
    return true;
  }
  return false;
}

// Keys that both modes share; true when the key was one of them.
bool SharedKey(ListView& v, KeyCode k, int mode) {
  if (k == FKey(2)) {
    int key = 27;
    LoadOrSaveByName(ADD_, mode == 0, 0, &key);
    if (mode == 1) v.count = PickCount();
  } else if (k == FKey(4) || k == ShiftFKey(4)) {
    int choice = 0;
    sort_menu(24, 14, ADD_, ListCapacity(ADD_), k == ShiftFKey(4), &choice);
  } else if (k == FKey(5)) {
    CopyMarked(v);
    if (mode == 1) v.count = PickCount();
  } else if (k == FKey(7)) {
    record_page_over_list(v, "[ 追加CDﾃﾞｰﾀ位置 %5d ]"_sj);
  } else if (k == CtrlFKey(2)) {
    text_export(ADD_, ListCapacity(ADD_));
  } else {
    return false;
  }
  list_draw(v);
  return true;
}

}  // namespace

int addition_list(int column, int row, int mode, int* entry, int* result) {
  if (!data_file_state().loaded[ADD_]) {
    if (mode == 1) return -1;
    int loaded = 0;
    if (LoadDefaultList(ADD_, &loaded) != 0) return -1;
  }
  ListView v = make_list_view(ADD_, ROWS_ADDITION, column, row, 79, mode == 0 ? 18 : 13, "追加ﾃﾞｰﾀ"_sj);
  v.count = mode == 0 ? ListCapacity(ADD_) : PickCount();
  v.top = g_state.top;
  v.window.cursorRow = static_cast<int16_t>(g_state.cursorRow);
  if (mode == 0) clear_from_row(1);
  list_open(v);
  list_command_bar(kBars[mode]);
  RangeHooks hooks;
  hooks.commandBar = kBars[0];
  *result = run_list_loop(v, [&](KeyCode k) {
    if (SharedKey(v, k, mode)) return -1;
    CdRecord r;
    const bool used = GetListRecord(ADD_, v.current, &r) == 0 && r.inUse;
    if (mode == 1) {
      if ((k == key::RETURN || k == FKey(10)) && used) return 0;
      if (k == key::ESC || k == FKey(1)) return 1;
      if (k == FKey(9) || k == ShiftFKey(8)) {
        RegisterEntry(v, k == FKey(9));
        v.count = PickCount();
        list_draw(v);
      }
      return -1;
    }
    if (k == key::ESC || k == FKey(1)) {
      if (AskLeave()) return 0;
    } else if (k == key::RETURN || k == FKey(6)) {
      SelectDatabaseRecord(v);
      list_draw(v);
    } else if (k == FKey(9) || k == FKey(10)) {
      hooks.markSlot = k == FKey(9) ? 8 : 9;
      run_range_mode(v, k == FKey(9) ? RANGE_MOVE : RANGE_ERASE, hooks);
    } else if (k == key::INS && shift_held()) {
      insert_slot(ADD_, v.current);
      list_draw(v);
    } else if (k == key::DEL && shift_held()) {
      remove_slot(ADD_, v.current);
      list_draw(v);
    } else if (k == CtrlFKey(8)) {
      if (AskPrint("印刷します。"_sj) == 1) PrintRecordList(ADD_, v.count, 0);
    }
    return -1;
  });
  g_state.top = v.top;
  g_state.cursorRow = v.window.cursorRow;
  *entry = v.current;
  return 0;
}

}  // namespace velm
