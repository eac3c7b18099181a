// The database picker: the database list other screens choose a record from.
#include <algorithm>
#include <string>

#include "core/sjis/sjis_literal.h"
#include "screens/database_list_parts.h"
#include "screens/database_screen.h"
#include "screens/file_names.h"
#include "screens/record_viewer.h"
#include "screens/screen_stack.h"
#include "storage/data_file.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
using velm::operator""_sj;

namespace velm {
namespace {

// The picker's list, kept between uses, and the record it took last and its place.
struct PickerState {
  ListView view;
  bool initialised = false;
  CdRecord picked{};
  int pickedPosition = 0;
};
PickerState g_picker;

// The index is the function key less one: F1 is entry 0 and F10 is entry 9.
const char* const kPickBar[10] = {" 取消"_sj, "", " JUMP", "", " 抽出"_sj, "", "", "", "", " 取得"_sj};
const char* const kLoadEntries[4] = {"1:ﾃﾞｰﾀﾍﾞｰｽ"_sj, "2:振り分け"_sj, "3:追加"_sj, "0:取り消し"_sj};

// The load-into-list menu of the picker: another kind's file read into the database list.
void LoadIntoList() {
  // Runs parallel to kLoadEntries without its cancel entry: answer 0 reads a DATA file, 1 a SHUF
  // file and 2 an ADD_ file. A change to the menu's order has to be made here too.
  static const int kKinds[3] = {DATA, SHUF, ADD_};
  int choice = numbered_menu(16, 17, 16, kLoadEntries, 4);
  if (choice < 0) return;
  const int kind = kKinds[choice];
  std::string path = NamedFilePath(kind);
  if (choose_file_name(path, kind, FILE_READ) != key::RETURN) return;
  std::string name = path;
  // Takes out blanks inside the name as well as around it. A blank is no Shift-JIS trail byte, so
  // double-byte characters stay whole.
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  if (name.empty()) return;
  NamedFilePath(kind) = name.substr(0, 64);
  // The file may be of another kind than the DATA list it is read into, so the kind test is off
  // for this one load and comes back on whatever the load returned.
  data_file_state().kindTest = false;
  wait_box(0, 0, 1, attr::NOTICE_BOX, 4);
  int loaded = 0;
  LoadList(DATA, name.c_str(), &loaded);
  wait_box(0, 0, 0, 0, 0);
  data_file_state().kindTest = true;
}

// The keys of the database picker.
KeyTable PickKeys(ListView& v) {
  ListView* view = &v;
  KeyTable t{"CDﾃﾞｰﾀ選択"_sj, {}};
  // Leave carries just a key code, so the record and its position travel through g_picker to
  // pick_database_record. An unused or unreadable slot keeps the list open.
  auto take = [view] {
    CdRecord r;
    if (GetListRecord(DATA, view->current, &r) != 0 || !r.inUse) return Stay();
    g_picker.picked = r;
    g_picker.pickedPosition = view->current;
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
         return go_to_extracted();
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

}  // namespace

KeyTable picker_keys() { return PickKeys(g_picker.view); }

int run_picker_list() {
  ListView& v = g_picker.view;
  return run_list_table(v, PickKeys(v));
}

// The caller's outputs are written only when the list ends with RETURN; on ESC or a failed load
// they keep their values.
int pick_database_record(int position, int* chosen, CdRecord* record) {
  if (!data_file_state().loaded[DATA]) {
    int loaded = 0;
    if (LoadDefaultList(DATA, &loaded) != 0) return -1;
  }
  ListView& v = g_picker.view;
  ListView layout = make_list_view(DATA, ROWS_DATABASE_NARROW, 10, 10, 62, 13, "CDﾃﾞｰﾀ"_sj);
  layout.window.frameAttribute = attr::WHITE_REVERSE;
  layout.window.titleAttribute = attr::PANEL;
  layout.window.normalAttribute = attr::NORMAL;
  layout.window.barAttribute = attr::CURRENT;
  // The first use has no place to keep and starts from the bare layout; later uses hold on to the
  // scroll position, cursor row and jump target through the relayout.
  if (!g_picker.initialised) {
    v = layout;
    g_picker.initialised = true;
  }
  relayout_database_list(v, layout);
  PushScreen();
  if (position >= 0) {
    // Hidden while the cursor is placed and shown again before list_open. A position past the end
    // lands on the last slot: 500 in a list of 300 becomes 299.
    v.hidden = true;
    list_place(v, std::min(position, v.count - 1));
    v.hidden = false;
  }
  list_open(v);
  key_table_bars(PickKeys(v), LIST_BAR_ATTRIBUTE, LIST_BAR2_ATTRIBUTE);
  // The list leaves with RETURN once a record is taken, or with ESC.
  const int ended = run_database_list(LIST_PICK);
  if (ended == key::RETURN) {
    *record = g_picker.picked;
    *chosen = g_picker.pickedPosition;
  }
  // Pairs with the PushScreen above; no return may come between the two.
  PopScreen();
  return ended;
}

}  // namespace velm
