/*
 * Runs the registration screen's database list and supplies the list functions the picker shares.
 * The screen loads three lists, the database, the deletions and the new registrations, then
 * alternates between the list's key loop and the exit question until that question lets it leave.
 * Key entries act on the lists in memory; the files are written by the save at the exit or by the
 * file menu. One static state holds the view between visits, along with two flags that shape the
 * exit.
 */
#include "screens/database_screen.h"
#include "core/user_port.h"
#include "screens/database_list_parts.h"

#include "screens/extract_dialog.h"
#include "screens/sort_menu.h"
#include "screens/file_names.h"
#include "screens/record_viewer.h"
#include "database/record_lists.h"
#include "screens/record_screen.h"
#include "print/list_printer.h"
#include "storage/data_file.h"
#include "storage/file_access.h"
#include "screens/screen_stack.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// The registration screen's list and what the screen knows of its run.
struct DatabaseScreenState {
  ListView edit;
  // Set when the file menu ends with RETURN; it changes the wording of the exit question.
  bool dataReRead = false;
  // Set as soon as a save starts, whether or not it succeeds; a discard after that reads the
  // database again.
  bool saveTried = false;
};
DatabaseScreenState g_state;

const char* const kEditBar[10] = {" 終了"_sj, " ﾌｧｲﾙ"_sj, " JUMP", "並び換"_sj, " 抽出"_sj, "", "", "", "", " 消去"_sj};

ListView WideView() {
  ListView v = make_list_view(DATA, ROWS_DATABASE_WIDE, 0, 3, 78, 18, "CDﾃﾞｰﾀ"_sj);
  v.window.frameAttribute = v.window.titleAttribute = attr::NORMAL;
  return v;
}

// Declared ahead because OpenEditScreen draws its bars from this table, while the table's entries
// need the functions that stand between.
KeyTable EditKeys(ListView& v);

void OpenEditScreen(ListView& v) {
  clear_from_row(1);
  screen_title_draw(0, 1);
  list_open(v);
  key_table_bars(EditKeys(v), LIST_BAR_ATTRIBUTE, LIST_BAR2_ATTRIBUTE);
}

void FileMenu() {
  int key = key::ESC;
  LoadOrSaveByName(DATA, true, FILE_READ, &key);
  if (key == key::RETURN) g_state.dataReRead = true;
}

// The copy into the deletion list comes first: when it fails, the record stays in its database
// slot.
int EraseIntoDeletionList(int position, const CdRecord& r) {
  if (add_to_deletion_list(r) != 0) return -1;
  return ClearListSlot(DATA, position);
}

void RangeMode(ListView& v, RangeOperation op) {
  RangeHooks h;
  h.commandBar = kEditBar;
  // Bar slots count from 0, so 7 is F8 and 9 is F10. Slot 7 is blank in kEditBar and needs a label
  // for the copy, which is blanked again after the run; slot 9 already has its own.
  h.markSlot = op == RANGE_COPY ? 7 : 9;
  h.markLabel = op == RANGE_COPY ? " 複写"_sj : nullptr;
  h.eraseEntry = EraseIntoDeletionList;
  run_range_mode(v, op, h);
  command_bar_label("", attr::COMMAND_BAR, 7);
}

// The keys of the registration list.
KeyTable EditKeys(ListView& v) {
  // The entries hold this pointer, so the view has to outlive the table; the callers here pass the
  // static g_state.edit.
  ListView* view = &v;
  KeyTable t{"ﾃﾞｰﾀ登録"_sj, {}};
  t.entries = {
      {{key::RETURN}, nullptr, "ｶｰｿﾙ位置のﾚｺｰﾄﾞをﾃﾞｰﾀ画面で開きます。"_sj, [view] {
         // The record page can move to other records, so the cursor follows the position it
         // returns.
         list_position(*view, record_screen(RecordPageStart::AT_POSITION, view->current));
         return RedrawAll();
       }},
      {{FKey(1), key::ESC}, kEditBar[0], "登録を終了します(保存するか聞きます)。"_sj, [] { return Leave(key::ESC); }},
      {{FKey(2)}, kEditBar[1], "ﾃﾞｰﾀﾍﾞｰｽを名前を付けて読み込み/書き込みします。"_sj, [] {
         FileMenu();
         return RedrawRows();
       }},
      {{FKey(4)}, kEditBar[3], "並び換えます。"_sj, [view] {
         int choice = 0;
         sort_menu(24, 14, DATA, view->count, false, &choice);
         return RedrawRows();
       }},
      {{ShiftFKey(4)}, nullptr, "逆の順に並び換えます。"_sj, [view] {
         int choice = 0;
         sort_menu(24, 14, DATA, view->count, true, &choice);
         return RedrawRows();
       }},
      {{FKey(5)}, kEditBar[4], "抽出して、選んだﾚｺｰﾄﾞの位置へ移動します。"_sj, [] {
         return go_to_extracted();
       }},
      {{FKey(8)}, NO_SLOT, nullptr, "範囲を指定して複写します。"_sj, [view] {
         RangeMode(*view, RANGE_COPY);
         return Stay();
       }},
      {{FKey(10)}, kEditBar[9], "範囲を指定して消去します(削除ﾘｽﾄへ移ります)。"_sj, [view] {
         RangeMode(*view, RANGE_ERASE);
         return Stay();
       }},
      {{CtrlFKey(2)}, nullptr, "ﾃｷｽﾄﾌｧｲﾙに書き出します(-notcipher で起動した時だけ)。"_sj, [view] {
         text_export(DATA, view->count);
         return Stay();
       }},
      {{CtrlFKey(8)}, nullptr, "ﾃﾞｰﾀﾍﾞｰｽを印刷します。"_sj, [view] {
         if (AskPrint("印刷します。"_sj) == ANSWER_YES) PrintRecordList(DATA, view->count, CODE_LINES);
         return Stay();
       }},
      {{key::DEL}, nullptr, "Shift を押しながら: ｶｰｿﾙ位置のﾚｺｰﾄﾞを削除して後ろを詰めます。"_sj,
       [view] {
         // The last lambda of this entry is its condition: DEL counts only while Shift is held.
         delete_and_close(view->current);
         return RedrawRows();
       },
       [] { return shift_held(); }},
  };
  add_jump_entry(t, v);
  add_list_movement_entries(t, v);
  add_help_entry(t);
  return t;
}

// Reorganises the database before writing it, then saves the three lists in turn. The first
// failure skips the remaining saves and is the value returned: if DATA fails, neither DEL_ nor
// NEW_ is written.
int SaveAll() {
  g_state.saveTried = true;
  wait_box(0, 0, 1, attr::NOTICE_BOX, 4);
  const int direct = system_control().backupFiles();
  int r = reorganise_database(ListCapacity(DATA));
  for (int kind : {DATA, DEL_, NEW_})
    if (r == 0) r = SaveListWithBackup(kind, direct);
  wait_box(0, 0, 0, 0, 0);
  return r;
}

// The exit question: 1 to leave (with *status), 0 to go back to the list.
int AskLeave(int* status) {
  LeaveQuestion q;
  q.confirmSave = g_state.dataReRead ? "ﾃﾞｰﾀは読み替えられています。"_sj : "登録終了します！"_sj;
  q.confirmDiscard = true;
  q.save = SaveAll;
  q.discard = [status] {
    // Discarded: the next use reads the three files again, and nothing of them is kept
    // as unsaved work.
    for (int kind : {DATA, DEL_, NEW_}) data_file_state().loaded[kind] = 0;
    // Without an earlier save attempt *status keeps the 0 it started with; after one, the result
    // of this reload becomes the screen's return value.
    if (g_state.saveTried) {
      int loaded = 0;
      *status = LoadList(DATA, nullptr, &loaded);
    }
  };
  return ask_leave_with_save(q) ? 1 : 0;
}

}  // namespace

int run_database_list(ListMode mode) {
  if (mode == LIST_PICK) return run_picker_list();
  ListView& v = g_state.edit;
  // The hook rebuilds the whole screen, for entries such as the record page that have drawn over
  // it.
  return run_list_table(v, EditKeys(v), [&] { OpenEditScreen(v); });
}

KeyTable database_list_keys(ListMode mode) { return mode == LIST_EDIT ? EditKeys(g_state.edit) : picker_keys(); }

int delete_and_close(int p) {
  const int count = ListCapacity(DATA);
  CdRecord r;
  if (GetListRecord(DATA, p, &r) != 0) return -1;
  // Each slot takes the one behind it, front to back, so nothing is overwritten before it has been
  // copied. With 5 slots and p = 1, slots 2, 3 and 4 move to 1, 2 and 3, and slot 4 is cleared
  // last. The record at p was read beforehand because the first copy replaces it.
  for (int q = p; q <= count - 2; ++q) {
    if (CopyStoreSlot(DATA, q + 1, q) != 0) {
      ShowStoreError(DATA);
      return -1;
    }
  }
  if (add_to_deletion_list(r) != 0) return -1;
  return ClearListSlot(DATA, count - 1);
}

int data_registration_screen() {
  // The state is static, so flags from an earlier visit must be reset.
  g_state.dataReRead = false;
  g_state.saveTried = false;
  for (int kind : {DATA, DEL_, NEW_}) {
    int loaded = 0;
    if (LoadDefaultList(kind, &loaded) != 0) return -1;
  }
  ListView& v = g_state.edit;
  relayout_database_list(v, WideView());
  OpenEditScreen(v);
  int status = 0;
  for (;;) {
    run_database_list(LIST_EDIT);
    // An answer of 0 goes round again into the list, with its place and the unsaved changes
    // intact.
    if (AskLeave(&status)) break;
  }
  text_wind_close(v.window);
  clear_from_row(1);
  return status;
}

// Takes everything from `layout` except the scroll position, cursor row and jump target. The clamp
// at the end is needed because the kept place may not fit the new window height or capacity.
void relayout_database_list(ListView& v, const ListView& layout) {
  ListView fresh = layout;
  fresh.top = v.top;
  fresh.window.cursorRow = v.window.cursorRow;
  fresh.jumpTarget = v.jumpTarget;
  fresh.count = ListCapacity(DATA);
  v = fresh;
  list_clamp(v);
}

KeyStep go_to_extracted() {
  int key = key::ESC;
  ExtractSpec result;
  extract_dialog(ExtractionListMode::GO_TO, &key, &result);
  CdRecord entry;
  // The chosen entry is a slot of the extraction list REF_, not of the database; its
  // registrationPosition holds the database slot to go to.
  if (key == key::RETURN && result.listResult == ExtractionResult::CHOSEN && GetListRecord(REF_, result.chosenEntry, &entry) == 0 && entry.inUse)
    return Place(entry.registrationPosition);
  return Stay();
}

}  // namespace velm
