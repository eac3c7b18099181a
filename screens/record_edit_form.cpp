/*
 * Edits one database record as a form, field by field, directly in the caller's record. A key
 * table drives it: the actions move the current field, open its editor, turn to a neighbouring
 * record, clear, register or delete, and a loop runs them until one asks to leave. The field
 * index, the position and the record are shared by those actions, and each action that redraws the
 * record paints the current label again.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/sjis/sjis_literal.h"
#include "screens/list_view.h"
#include "screens/record_fields.h"
#include "screens/record_screen.h"
#include "storage/data_file.h"
#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "ui/screen_lines.h"
using velm::operator""_sj;

namespace velm {
namespace {

using enum RecordFieldType;

const char* const kFormBar[10] = {" 終了"_sj, " 消去"_sj, "", "", "", " 登録"_sj, " 削除"_sj, "", "", ""};

// One field of the form edited in place; true when it ended with Enter.
bool EditField(CdRecord* r, int field) {
  const RecordField& f = RECORD_FIELDS[field];
  const int row = FIRST_FIELD_ROW + field;
  switch (f.type) {
    case TEXT_CODE:
    case TEXT_FREE: {
      // The editor works on a copy, which is written back only after Enter, so any other ending
      // leaves the record unchanged. Codes are trimmed first; free text is kept as typed.
      std::string text = field_text(r, field);
      int ended = f.type == TEXT_CODE
                      ? code_field(28, row, f.width, text, charclass::DIGITS | charclass::UPPER, CODE_CHARACTERS,
                                   INSERT_MODE)
                      : text_field(28, row, f.width, text, INSERT_MODE);
      if (ended == key::RETURN) set_field_text(field_text(r, field), f.width + 2, f.type == TEXT_CODE ? trimmed_code(text) : text);
      return ended == key::RETURN;
    }
    case TIME:
    case DATE: {
      NumberField n;
      n.digits = static_cast<int16_t>(f.width);
      // A time is entered as minutes followed by two digits of seconds, so 999959 is 9999 minutes
      // 59 seconds. A date has up to eight digits.
      n.maximum = f.type == TIME ? 999959 : 99999999;
      if (f.type == TIME) {
        n.value = ShownMinuteSecond(r->time);
      } else {
        n.value = *field_date(r, field);
        // The rental start is offered the release date as its default; the other dates get
        // today's.
        n.defaultValue = field == FIELD_RENTAL_START ? r->releaseDate : TodayDate();
      }
      char shown[64];
      // Right-aligns the value so that its digits fall where the editor at column 30 puts them: a
      // width of 6 prints columns 28 to 35, the last six starting at 30.
      std::snprintf(shown, sizeof shown, "%*ld", std::clamp(f.width + 2, 1, 12), static_cast<long>(n.value));
      put_text_at(28, row, shown);
      int ended = number_field(30, row, n);
      if (ended != key::RETURN) return false;
      if (f.type == TIME)
        r->time = StoredTime(n.value);
      else
        *field_date(r, field) = n.value;
      return true;
    }
    case COUNT: {
      // The clamp brings a stored count into the editor's range, so 0 is offered as 1. The record
      // itself changes only on Enter.
      NumberField n{1, 99, std::clamp<int>(*field_count(r, field), 1, 99), 1, 2};
      if (number_field(28, row, n) != key::RETURN) return false;
      *field_count(r, field) = static_cast<int16_t>(n.value);
      return true;
    }
    case KIND:
    case INFO: {
      const bool kind = f.type == KIND;
      // The menu starts on the stored value, clamped to its items: 0 to 4 for the kind, 0 to 2 for
      // the information. A negative answer means nothing was chosen and leaves the record alone.
      int choice = numbered_menu(40, kind ? 12 : 14, kind ? 12 : 10, kind ? KIND_NAMES : INFO_ATTRIBUTE_NAMES,
                                 kind ? 5 : 3, kind ? "種類"_sj : "情報"_sj,
                                 std::clamp<int>(kind ? r->kind : r->infoAttribute, 0, kind ? 4 : 2), false);
      if (choice < 0) return false;
      (kind ? r->kind : r->infoAttribute) = static_cast<int16_t>(choice);
      return true;
    }
  }
  return false;
}

void ShowFormHeader(int position) {
  char text[40];
  // Positions count from 0 inside the program and from 1 on the screen.
  std::snprintf(text, sizeof text, "[ CDﾃﾞｰﾀ参照位置 %5d ]"_sj, position + 1);
  set_attribute(attr::NORMAL);
  put_text_at(40, 1, text);
  reset_attribute();
}

}  // namespace

// Returns the position last shown, which differs from the one passed in once the user has turned
// to another record. The caller's record then holds that other record.
int edit_record_form(CdRecord* record, int position) {
  CdRecord& undo = record_page_undo();
  ShowFormHeader(position);
  int field = 0;
  const int count = ListCapacity(DATA);
  auto select = [&](int next) {
    paint_field_label(field, attr::NORMAL);
    // Adding the field count before the remainder lets the cursor wrap both ways: -1 becomes the
    // last field, and one past the last becomes 0. The old label must be painted back before the
    // index changes.
    field = (next + RECORD_FIELD_COUNT) % RECORD_FIELD_COUNT;
    paint_field_label(field, attr::CURRENT);
  };
  select(0);
  // The record at position p shown in the form, when there is one.
  auto turnTo = [&](int p) {
    // Read into a local record first, so that a position out of range or a failed read leaves the
    // form and its position as they are. On success the form's contents are replaced without a
    // question.
    CdRecord next;
    if (p < 0 || p >= count || GetListRecord(DATA, p, &next) != 0) return Stay();
    position = p;
    *record = next;
    show_record(*record);
    ShowFormHeader(position);
    paint_field_label(field, attr::CURRENT);
    return Stay();
  };
  const char* const* bar = kFormBar;
  KeyTable keys{"CDﾃﾞｰﾀ編集"_sj, {}};
  keys.entries = {
      {{key::RETURN}, nullptr, "項目を入力します(入力すると次の項目へ)。"_sj, [&] {
         // The record is redrawn even after a cancelled entry, to replace what the editor left on
         // the screen. The cursor moves on only after Enter.
         bool entered = EditField(record, field);
         show_record(*record);
         paint_field_label(field, attr::CURRENT);
         if (entered) select(field + 1);
         return Stay();
       }},
      {{key::UP, key::LEFT}, nullptr, "前の項目へ移ります(Shift で最初へ)。"_sj, [&] {
         select(shift_held() ? 0 : field - 1);
         return Stay();
       }},
      {{key::DOWN, key::RIGHT}, nullptr, "次の項目へ移ります(Shift で最後へ)。"_sj, [&] {
         select(shift_held() ? RECORD_FIELD_COUNT - 1 : field + 1);
         return Stay();
       }},
      {{key::ROLL_UP}, nullptr, "ﾃﾞｰﾀﾍﾞｰｽの次のﾚｺｰﾄﾞを編集します。"_sj, [&] { return turnTo(position + 1); }},
      {{key::ROLL_DOWN}, nullptr, "ﾃﾞｰﾀﾍﾞｰｽの前のﾚｺｰﾄﾞを編集します。"_sj, [&] { return turnTo(position - 1); }},
      {{FKey(1), key::ESC}, bar[0], "編集を終わります。"_sj, [] { return Leave(0); }},
      {{FKey(2)}, bar[1], "ﾍﾟｰｼﾞを消去します。"_sj, [&] {
         // The copy for undo must be taken before ClearRecord wipes the fields.
         undo = *record;
         ClearRecord(record);
         show_record(*record);
         paint_field_label(field, attr::CURRENT);
         return Stay();
       }},
      {{FKey(6)}, bar[5], "ﾃﾞｰﾀﾍﾞｰｽに登録します。"_sj, [&] {
         register_record(record);
         return Stay();
       }},
      {{FKey(7)}, bar[6], "同じﾊﾞｰｺｰﾄﾞのﾚｺｰﾄﾞを削除します。"_sj, [&] {
         delete_by_barcode(*record);
         return Stay();
       }},
  };
  add_help_entry(keys);
  key_table_bars(keys, LIST_BAR_ATTRIBUTE, LIST_BAR2_ATTRIBUTE);
  flush_keys();
  for (;;) {
    KeyStep step;
    // The step is looked at only when run_key_entry reports success; otherwise the loop reads the
    // next key.
    if (run_key_entry(keys, read_key(0), &step) && step.outcome == KeyOutcome::LEAVE) break;
  }
  paint_field_label(field, attr::NORMAL);
  // Wipes the position header that ShowFormHeader wrote at column 40 of row 1.
  blank_rect(40, 1, 40, 1);
  return position;
}

}  // namespace velm
