/*
 * Runs the database list in two forms, a wide list for editing and a narrow window for picking one
 * record, both over the store kind DATA. Keys pass from run_list_loop through run_database_list to
 * EditKey or PickKey; -1 keeps the list running, and another value ends it and comes back to the
 * caller. The registration screen loads DATA, DEL_ and NEW_ first, then alternates between the
 * list and AskLeave until the exit is settled. g_state holds both views, so their place outlives a
 * call, and the flags that AskLeave reads.
 */
#include "database/database_screen.h"

#include <algorithm>

#include "database/extract_dialog.h"
#include "database/file_names.h"
#include "database/list_screens.h"
#include "database/record_lists.h"
#include "database/record_screen.h"
#include "print/list_printer.h"
#include "storage/data_file.h"
#include "storage/file_access.h"
#include "database/screen_stack.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
#include "core/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

DatabaseScreenState g_state;

// Slot 0 is the label of f･1 and slot 9 that of f･10; the labels must agree with the keys EditKey
// handles.
const char* const kEditBar[10] = {" 終了"_sj, " ﾌｧｲﾙ"_sj, " JUMP", "並び換"_sj, " 抽出"_sj, "", "", "", "", " 消去"_sj};
const char* const kPickBar[10] = {" 取消"_sj, "", " JUMP", "", " 抽出"_sj, "", "", "", "", " 取得"_sj};
const char* const kLoadEntries[4] = {"1:ﾃﾞｰﾀﾍﾞｰｽ"_sj, "2:振り分け"_sj, "3:追加"_sj, "0:取り消し"_sj};

ListView WideView() {
  ListView v = make_list_view(DATA, ROWS_DATABASE_WIDE, 0, 3, 78, 18, "CDﾃﾞｰﾀ"_sj);
  v.window.frameAttribute = v.window.titleAttribute = 0xE1;
  return v;
}

// Keeps the place and the jump target of a list when its window is laid out again.
void Relayout(ListView& v, const ListView& layout) {
  ListView fresh = layout;
  fresh.top = v.top;
  fresh.window.cursorRow = v.window.cursorRow;
  fresh.jumpTarget = v.jumpTarget;
  // The store may have another capacity by now, so the count is read again; the kept place can
  // then lie outside it, which list_clamp puts right.
  fresh.count = ListCapacity(DATA);
  v = fresh;
  list_clamp(v);
}

void OpenEditScreen(ListView& v) {
  clear_from_row(1);
  screen_title_draw(0, 1);
  list_open(v);
  list_command_bar(kEditBar);
}

// Places the list on the database position of an extraction entry that was gone to.
void GoToExtracted(ListView& v) {
  // 27 is Esc: a dialog that leaves the key untouched counts as cancelled.
  int key = 27;
  ExtractSpec result;
  extract_dialog(4, &key, &result);
  CdRecord entry;
  // A listResult of 0 means an entry was taken. The record is read before inUse is looked at, and
  // registrationPosition is its slot in DATA.
  if (key == 13 && result.listResult == 0 && GetListRecord(REF_, result.chosenEntry, &entry) == 0 && entry.inUse)
    list_place(v, entry.registrationPosition);
}

void FileMenu(ListView& v) {
  int key = 27;
  LoadOrSaveByName(DATA, true, 0, &key);
  if (key == 13) g_state.dataReRead = true;
  list_draw(v);
}

// The load-into-list menu of the picker: another kind's file read into the database list.
void LoadIntoList(ListView& v) {
  // In the order of the first three lines of kLoadEntries, as the menu's choice is the index:
  // choice 1 reads a SHUF file.
  static const int kKinds[3] = {DATA, SHUF, ADD_};
  int choice = numbered_menu(16, 17, 16, kLoadEntries, 4);
  if (choice < 0) return;
  const int kind = kKinds[choice];
  // A copy, so a cancelled or blank entry leaves the remembered name as it was.
  std::string path = NamedFilePath(kind);
  if (choose_file_name(path, kind, 0) != 13) return;
  std::string name = path;
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  if (name.empty()) return;
  NamedFilePath(kind) = name.substr(0, 64);
  // The file may be of another kind than DATA, so the kind test is off for this load. There must
  // be no return before it is switched on again.
  data_file_state().kindTest = false;
  wait_box(0, 0, 1, 0xA0, 4);
  int loaded = 0;
  LoadList(DATA, name.c_str(), &loaded);
  wait_box(0, 0, 0, 0, 0);
  data_file_state().kindTest = true;
  list_draw(v);
}

int EraseIntoDeletionList(int position, const CdRecord& r) {
  // The deletion list comes first: if it does not take the record, the slot keeps it. The slot is
  // emptied in place, so later records keep their positions.
  if (add_to_deletion_list(r) != 0) return -1;
  CdRecord cleared;
  ClearRecord(&cleared);
  return PutListRecord(DATA, position, cleared);
}

void RangeMode(ListView& v, RangeOperation op) {
  RangeHooks h;
  h.commandBar = kEditBar;
  // Bar slot 7 is f･8 and slot 9 is f･10. f･8 has no label in kEditBar, so copying brings its own,
  // and it is blanked again at the end.
  h.markSlot = op == RANGE_COPY ? 7 : 9;
  h.markLabel = op == RANGE_COPY ? " 複写"_sj : nullptr;
  h.eraseEntry = EraseIntoDeletionList;
  run_range_mode(v, op, h);
  command_bar_label("", 0xA4, 7);
}

int EditKey(ListView& v, KeyCode k) {
  const int count = v.count;
  if (k == key::ESC || k == FKey(1)) return k;
  if (k == key::RETURN) {
    // The record page returns the position it ended on; the screen is built again and the list
    // goes there.
    int ended = record_screen(1, v.current);
    OpenEditScreen(v);
    list_place(v, ended);
  } else if (k == FKey(2)) {
    FileMenu(v);
  } else if (k == FKey(4) || k == ShiftFKey(4)) {
    int choice = 0;
    sort_menu(24, 14, DATA, count, k == ShiftFKey(4), &choice);
    list_draw(v);
  } else if (k == FKey(5)) {
    GoToExtracted(v);
  } else if (k == FKey(8)) {
    RangeMode(v, RANGE_COPY);
  } else if (k == FKey(10)) {
    RangeMode(v, RANGE_ERASE);
  } else if (k == CtrlFKey(2)) {
    text_export(DATA, count);
  } else if (k == CtrlFKey(8)) {
    if (AskPrint("印刷します。"_sj) == 1) PrintRecordList(DATA, count, 0);
  } else if (k == key::DEL && shift_held()) {
    // Unlike f･10, which leaves an empty slot, this moves the later records up by one.
    delete_and_close(v.current);
    list_draw(v);
  }
  return -1;
}

int PickKey(ListView& v, KeyCode k) {
  if (k == key::ESC || k == FKey(1)) return k;
  if (k == key::RETURN || k == FKey(10)) {
    CdRecord r;
    // An empty slot or a failed read falls through to -1, so the list stays open.
    if (GetListRecord(DATA, v.current, &r) == 0 && r.inUse) return k;
  } else if (k == FKey(2)) {
    LoadIntoList(v);
  } else if (k == FKey(5)) {
    GoToExtracted(v);
  } else if (k == ShiftFKey(8)) {
    record_viewer(DATA, v.count, v.current);
  }
  return -1;
}

int SaveAll() {
  // Set before the work starts, so that a save that fails halfway also makes a later discard
  // reload DATA.
  g_state.saveTried = true;
  wait_box(0, 0, 1, 0xA0, 4);
  const int direct = system_control().backupFiles();
  // Reorganising comes before the writing. The first failure stays in r and skips the remaining
  // lists, but the wait box is still closed.
  int r = reorganise_database(ListCapacity(DATA));
  for (int kind : {DATA, DEL_, NEW_})
    if (r == 0) r = SaveListWithBackup(kind, direct);
  wait_box(0, 0, 0, 0, 0);
  return r;
}

// The exit question: 1 to leave (with *status), 0 to go back to the list.
int AskLeave(int* status) {
  int answer = ask_exit_save_at_row(12);
  if (answer == 1) {
    const char* question = g_state.dataReRead ? "ﾃﾞｰﾀは読み替えられています。"_sj : "登録終了します！"_sj;
    if (!ask_yes_no_at(20, 12, question)) return 0;
    // A failed save returns to the list, so the edits are not dropped.
    return SaveAll() == 0 ? 1 : 0;
  }
  if (answer == 0) {
    if (!ask_yes_no_at(20, 12, "破棄終了します！"_sj)) return 0;
    // Marks DATA as not loaded, so pick_database_record reads it again before its next use.
    data_file_state().loaded[DATA] = 0;
    if (g_state.saveTried) {
      int loaded = 0;
      *status = LoadList(DATA, nullptr, &loaded);
    }
    return 1;
  }
  return 0;
}

}  // namespace

DatabaseScreenState& database_screen_state() { return g_state; }

int run_database_list(ListMode mode) {
  ListView& v = mode == LIST_EDIT ? g_state.edit : g_state.pick;
  return run_list_loop(v, [&](KeyCode k) { return mode == LIST_EDIT ? EditKey(v, k) : PickKey(v, k); });
}

int delete_and_close(int p) {
  const int count = ListCapacity(DATA);
  CdRecord r;
  if (GetListRecord(DATA, p, &r) != 0) return -1;
  // With 5 slots and p = 1, slots 2, 3 and 4 are copied to 1, 2 and 3, and slot 4 is cleared
  // below. The record was read beforehand because the first copy overwrites it.
  for (int q = p; q <= count - 2; ++q) {
    if (CopyStoreSlot(DATA, q + 1, q) != 0) {
      ShowStoreError(DATA);
      return -1;
    }
  }
  if (add_to_deletion_list(r) != 0) return -1;
  CdRecord cleared;
  ClearRecord(&cleared);
  return PutListRecord(DATA, count - 1, cleared);
}

int data_registration_screen() {
  g_state.dataReRead = false;
  g_state.saveTried = false;
  for (int kind : {DATA, DEL_, NEW_}) {
    int loaded = 0;
    // A list that does not load ends the screen with -1 before anything is drawn.
    if (LoadDefaultList(kind, &loaded) != 0) return -1;
  }
  ListView& v = g_state.edit;
  Relayout(v, WideView());
  OpenEditScreen(v);
  int status = 0;
  for (;;) {
    run_database_list(LIST_EDIT);
    if (AskLeave(&status)) break;
  }
  text_wind_close(v.window);
  clear_from_row(1);
  return status;
}

int pick_database_record(int position, int* chosen, CdRecord* record) {
  if (!data_file_state().loaded[DATA]) {
    int loaded = 0;
    if (LoadDefaultList(DATA, &loaded) != 0) return -1;
  }
  ListView& v = g_state.pick;
  ListView layout = make_list_view(DATA, ROWS_DATABASE_NARROW, 10, 10, 62, 13, "CDﾃﾞｰﾀ"_sj);
  layout.window.frameAttribute = 0xE5;
  layout.window.titleAttribute = 0xA5;
  layout.window.normalAttribute = 0xE1;
  layout.window.barAttribute = 0xC5;
  // Relayout carries the place over from the old view, so on the first call the view needs the
  // layout's own values.
  if (!g_state.pickInitialised) {
    v = layout;
    g_state.pickInitialised = true;
  }
  Relayout(v, layout);
  PushScreen();
  if (position >= 0) {
    v.hidden = true;
    // A position past the end goes to the last slot; a negative one, skipped above, keeps the
    // place of the last call.
    list_place(v, std::min(position, v.count - 1));
    v.hidden = false;
  }
  list_open(v);
  int ended = 0;
  for (;;) {
    list_command_bar(kPickBar);
    ended = run_database_list(LIST_PICK);
    if (ended == key::RETURN || ended == FKey(10)) {
      // A record that cannot be read does not end the picking; *chosen is set only once the read
      // succeeds.
      if (GetListRecord(DATA, v.current, record) != 0) continue;
      *chosen = v.current;
      break;
    }
    if (ended == key::ESC || ended == FKey(1)) break;
  }
  PopScreen();
  return ended;
}

}  // namespace velm
