#include "screens/database_screen.h"

#include <algorithm>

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

// The two lists and what the registration screen knows of its run.
struct DatabaseScreenState {
  ListView edit;  // the registration screen's list
  ListView pick;  // the picker's list
  bool dataReRead = false;
  bool saveTried = false;
  bool pickInitialised = false;
  CdRecord picked{};  // the record the picker took, and its place
  int pickedPosition = 0;
};
DatabaseScreenState g_state;

const char* const kEditBar[10] = {" 終了"_sj, " ﾌｧｲﾙ"_sj, " JUMP", "並び換"_sj, " 抽出"_sj, "", "", "", "", " 消去"_sj};
const char* const kPickBar[10] = {" 取消"_sj, "", " JUMP", "", " 抽出"_sj, "", "", "", "", " 取得"_sj};
const char* const kLoadEntries[4] = {"1:ﾃﾞｰﾀﾍﾞｰｽ"_sj, "2:振り分け"_sj, "3:追加"_sj, "0:取り消し"_sj};

ListView WideView() {
  ListView v = make_list_view(DATA, ROWS_DATABASE_WIDE, 0, 3, 78, 18, "CDﾃﾞｰﾀ"_sj);
  v.window.frameAttribute = v.window.titleAttribute = attr::NORMAL;
  return v;
}

// Keeps the place and the jump target of a list when its window is laid out again.
void Relayout(ListView& v, const ListView& layout) {
  ListView fresh = layout;
  fresh.top = v.top;
  fresh.window.cursorRow = v.window.cursorRow;
  fresh.jumpTarget = v.jumpTarget;
  fresh.count = ListCapacity(DATA);
  v = fresh;
  list_clamp(v);
}

KeyTable EditKeys(ListView& v);

void OpenEditScreen(ListView& v) {
  clear_from_row(1);
  screen_title_draw(0, 1);
  list_open(v);
  key_table_bars(EditKeys(v), LIST_BAR_ATTRIBUTE, LIST_BAR2_ATTRIBUTE);
}

// The extraction dialog: the list goes to the database position of the entry chosen.
KeyStep GoToExtracted() {
  int key = key::ESC;
  ExtractSpec result;
  extract_dialog(ExtractionListMode::GO_TO, &key, &result);
  CdRecord entry;
  if (key == key::RETURN && result.listResult == ExtractionResult::CHOSEN && GetListRecord(REF_, result.chosenEntry, &entry) == 0 && entry.inUse)
    return Place(entry.registrationPosition);
  return Stay();
}

void FileMenu() {
  int key = key::ESC;
  LoadOrSaveByName(DATA, true, FILE_READ, &key);
  if (key == key::RETURN) g_state.dataReRead = true;
}

// The load-into-list menu of the picker: another kind's file read into the database list.
void LoadIntoList() {
  static const int kKinds[3] = {DATA, SHUF, ADD_};
  int choice = numbered_menu(16, 17, 16, kLoadEntries, 4);
  if (choice < 0) return;
  const int kind = kKinds[choice];
  std::string path = NamedFilePath(kind);
  if (choose_file_name(path, kind, FILE_READ) != key::RETURN) return;
  std::string name = path;
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  if (name.empty()) return;
  NamedFilePath(kind) = name.substr(0, 64);
  data_file_state().kindTest = false;
  wait_box(0, 0, 1, attr::NOTICE_BOX, 4);
  int loaded = 0;
  LoadList(DATA, name.c_str(), &loaded);
  wait_box(0, 0, 0, 0, 0);
  data_file_state().kindTest = true;
}

int EraseIntoDeletionList(int position, const CdRecord& r) {
  if (add_to_deletion_list(r) != 0) return -1;
  return ClearListSlot(DATA, position);
}

void RangeMode(ListView& v, RangeOperation op) {
  RangeHooks h;
  h.commandBar = kEditBar;
  h.markSlot = op == RANGE_COPY ? 7 : 9;
  h.markLabel = op == RANGE_COPY ? " 複写"_sj : nullptr;
  h.eraseEntry = EraseIntoDeletionList;
  run_range_mode(v, op, h);
  command_bar_label("", attr::COMMAND_BAR, 7);
}

// The keys of the registration list.
KeyTable EditKeys(ListView& v) {
  ListView* view = &v;
  KeyTable t{"ﾃﾞｰﾀ登録"_sj, {}};
  t.entries = {
      {{key::RETURN}, nullptr, "ｶｰｿﾙ位置のﾚｺｰﾄﾞをﾃﾞｰﾀ画面で開きます。"_sj, [view] {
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
         return GoToExtracted();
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
         if (AskPrint("印刷します。"_sj) == 1) PrintRecordList(DATA, view->count, 0);
         return Stay();
       }},
      {{key::DEL}, nullptr, "Shift を押しながら: ｶｰｿﾙ位置のﾚｺｰﾄﾞを削除して後ろを詰めます。"_sj,
       [view] {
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

// The keys of the database picker.
KeyTable PickKeys(ListView& v) {
  ListView* view = &v;
  KeyTable t{"CDﾃﾞｰﾀ選択"_sj, {}};
  auto take = [view] {
    CdRecord r;
    if (GetListRecord(DATA, view->current, &r) != 0 || !r.inUse) return Stay();
    g_state.picked = r;
    g_state.pickedPosition = view->current;
    return Leave(key::RETURN);
  };
  t.entries = {
      {{FKey(1), key::ESC}, kPickBar[0], "選ばずに戻ります。"_sj, [] { return Leave(key::ESC); }},
      {{FKey(10), key::RETURN}, kPickBar[9], "ｶｰｿﾙ位置のﾚｺｰﾄﾞを取得します(空きは取れません)。"_sj, take},
      {{FKey(2)}, NO_SLOT, nullptr, "他のﾌｧｲﾙをﾃﾞｰﾀﾍﾞｰｽﾘｽﾄに読み込みます。"_sj, [] {
         LoadIntoList();
         return RedrawRows();
       }},
      {{FKey(5)}, kPickBar[4], "抽出して、選んだﾚｺｰﾄﾞの位置へ移動します。"_sj, [] {
         return GoToExtracted();
       }},
      {{ShiftFKey(8)}, nullptr, "ｶｰｿﾙ位置のﾚｺｰﾄﾞを表示します。"_sj, [view] {
         record_viewer(DATA, view->count, view->current);
         return Stay();
       }},
  };
  add_jump_entry(t, v);
  add_list_movement_entries(t, v);
  add_help_entry(t);
  return t;
}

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
    if (g_state.saveTried) {
      int loaded = 0;
      *status = LoadList(DATA, nullptr, &loaded);
    }
  };
  return ask_leave_with_save(q) ? 1 : 0;
}

}  // namespace

int run_database_list(ListMode mode) {
  ListView& v = mode == LIST_EDIT ? g_state.edit : g_state.pick;
  const KeyTable table = mode == LIST_EDIT ? EditKeys(v) : PickKeys(v);
  if (mode == LIST_EDIT) return run_list_table(v, table, [&v] { OpenEditScreen(v); });
  return run_list_table(v, table);
}

KeyTable database_list_keys(ListMode mode) {
  return mode == LIST_EDIT ? EditKeys(g_state.edit) : PickKeys(g_state.pick);
}

int delete_and_close(int p) {
  const int count = ListCapacity(DATA);
  CdRecord r;
  if (GetListRecord(DATA, p, &r) != 0) return -1;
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
  g_state.dataReRead = false;
  g_state.saveTried = false;
  for (int kind : {DATA, DEL_, NEW_}) {
    int loaded = 0;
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
  layout.window.frameAttribute = attr::WHITE_REVERSE;
  layout.window.titleAttribute = attr::PANEL;
  layout.window.normalAttribute = attr::NORMAL;
  layout.window.barAttribute = attr::CURRENT;
  if (!g_state.pickInitialised) {
    v = layout;
    g_state.pickInitialised = true;
  }
  Relayout(v, layout);
  PushScreen();
  if (position >= 0) {
    v.hidden = true;
    list_place(v, std::min(position, v.count - 1));
    v.hidden = false;
  }
  list_open(v);
  key_table_bars(PickKeys(v), LIST_BAR_ATTRIBUTE, LIST_BAR2_ATTRIBUTE);
  // The list leaves with RETURN once a record is taken, or with ESC.
  const int ended = run_database_list(LIST_PICK);
  if (ended == key::RETURN) {
    *record = g_state.picked;
    *chosen = g_state.pickedPosition;
  }
  PopScreen();
  return ended;
}

}  // namespace velm
