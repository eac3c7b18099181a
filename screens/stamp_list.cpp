/*
 * Runs one list screen for whichever stamp list the form describes, either to edit it or to pick a
 * record. It loads the list if needed, sets up the view, builds a key table for the mode and hands
 * both to the list screen, whose outcome and cursor go back to the caller.
 */
#include "screens/stamp_lists.h"

#include "core/sjis/sjis_literal.h"
#include "database/record_lists.h"
#include "screens/record_list_parts.h"
#include "screens/record_viewer.h"
#include "storage/data_file.h"
using velm::operator""_sj;

namespace velm {
namespace {

// Indexed by function key number less one: F1 takes element 0 and F10 element 9.
const char* const kStampListBars[2][10] = {
    {" 終了"_sj, "", " JUMP", "", "", "", "", "", "", " 消去"_sj},
    {" 取消"_sj, "", " JUMP", "", "", "", "", "", "", " 取得"_sj},
};

}  // namespace

int run_stamp_list(const StampListForm& form, int column, int row, ListMode mode, int* entry, ListResult* result) {
  const int kind = form.kind;
  // A list already in memory is not read again, so changes made to it since loading are kept.
  if (!data_file_state().loaded[kind]) {
    int loaded = 0;
    if (LoadDefaultList(kind, &loaded) != 0) return -1;
  }
  ListView v = make_list_view(kind, form.rows, column, row, 75, 13, form.title);
  // The count is the capacity, not the records in use: a kind fixed at 500 slots gives 500 even
  // with 3 filled, so the cursor can stand on an empty slot.
  v.count = ListCapacity(kind);
  list_open(v);
  const char* const* bar = kStampListBars[mode == LIST_PICK ? 1 : 0];
  KeyTable keys{form.title, {}};
  if (mode == LIST_EDIT) {
    keys.entries = {
        {{FKey(1), key::ESC}, bar[0], "終わります。"_sj, [] { return LeaveWith(ListResult::CLOSED); }},
        {{FKey(10)}, bar[9], "範囲を指定して消去します。"_sj, [&v, bar] {
           RangeHooks h;
           h.commandBar = bar;
           run_range_mode(v, RANGE_ERASE, h);
           return Stay();
         }},
    };
  } else {
    // Taking an empty slot keeps the screen open, so TAKEN means a used entry.
    keys.entries = {
        {{FKey(1), key::ESC}, bar[0], "選ばずに戻ります。"_sj, [] { return LeaveWith(ListResult::CANCELLED); }},
        {{FKey(10), key::RETURN}, bar[9], "ｶｰｿﾙ位置のﾃﾞｰﾀを取得します。"_sj,
         [&v] { return list_entry_used(v) ? LeaveWith(ListResult::TAKEN) : Stay(); }},
    };
  }
  // Added after the branches because their assignments replace the whole table.
  keys.entries.push_back({{key::DEL}, nullptr, "Shift を押しながら: ｶｰｿﾙ位置のﾃﾞｰﾀを削除して詰めます。"_sj,
                          [&v, kind] {
                            remove_slot(kind, v.current);
                            return RedrawRows();
                          },
                          [] { return shift_held(); }});
  keys.entries.push_back({{CtrlFKey(8)}, nullptr, "一覧を印刷します。"_sj, [&v, kind, &form] {
                            print_list_asked(kind, v.count, form.printLine);
                            return Stay();
                          }});
  keys.entries.push_back({{ShiftFKey(8)}, nullptr, "ｶｰｿﾙ位置のﾃﾞｰﾀを表示します。"_sj, [&v, kind] {
                            record_viewer(kind, v.count, v.current);
                            return Stay();
                          }});
  *result = static_cast<ListResult>(run_list_screen(v, keys, false));
  *entry = v.current;
  // Leaving without a choice also gives 0; callers must check *result before using *entry.
  return 0;
}

}  // namespace velm
