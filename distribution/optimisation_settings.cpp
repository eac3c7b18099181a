/*
 * Runs the form on which the optimiser's settings are edited. The stored block is decoded into a
 * working copy, and the key loop changes that copy alone. On leaving, one callback encodes it back
 * into the system control record and saves it, while the other reloads the record instead. One
 * table of fields drives drawing, marking and key handling, and the index of the marked field
 * outlives the call, so the form reopens where it was left.
 */
#include "distribution/optimisation_settings.h"

#include <cstdio>

#include "distribution/distribution.h"
#include "database/screen_stack.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "ui/screen_lines.h"
#include "ui/settings_form.h"
#include "ui/window.h"
#include "core/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

int g_field = 0;

enum Kind { TIME, COUNT, CHOICE };

struct Field {
  const char* label;
  int labelColumn, row, valueColumn;
  Kind kind;
};

// The row index is the field number that TimeValue, WordValue and the redraws of fields 0..3 rely
// on, so reordering rows means changing those as well.
const Field kFields[9] = {
    {"目標秒数       :"_sj, 4, 6, 22, TIME},
    {"有効秒差       :"_sj, 4, 8, 22, TIME},
    {"設定開始A面    :"_sj, 4, 10, 22, COUNT},
    {"設定開始B面    :"_sj, 4, 12, 22, COUNT},
    {"最適化         :   する   しない"_sj, 44, 6, 62, CHOICE},
    {"A面最適化      :   する   しない"_sj, 44, 8, 62, CHOICE},
    {"登録順優先     :  しない   する"_sj, 44, 10, 62, CHOICE},
    {"ﾃﾞｰﾀ強制設定   :  しない   する"_sj, 44, 12, 62, CHOICE},
    {"有効秒差       :   ＋－     ＋"_sj, 44, 14, 62, CHOICE},
};

int32_t* TimeValue(DistributionSettings& s, int field) { return field == 0 ? &s.targetSeconds : &s.effectiveDifference; }

// Fields 0 and 1 give null: their values are 32-bit and are reached through TimeValue.
int16_t* WordValue(DistributionSettings& s, int field) {
  int16_t* values[9] = {nullptr, nullptr, &s.startCountA, &s.startCountB, &s.optimiseOff, &s.sideAOptimiseOff,
                        &s.registrationOrderFirst, &s.forceLeading, &s.plusOnly};
  return values[field];
}

void ShowValue(DistributionSettings& s, int field) {
  const Field& f = kFields[field];
  char text[32];
  if (f.kind == TIME) {
    put_text_at(f.valueColumn, f.row, FormatPlayingTime(*TimeValue(s, field)).c_str());
  } else if (f.kind == COUNT) {
    std::snprintf(text, sizeof text, "%2d", *WordValue(s, field));
    put_text_at(f.valueColumn, f.row, text);
  } else {
    // The labels are ordered to suit the stored word: 1 selects しない for the two "off" switches,
    // and する or ＋ for the others.
    form_choices(f.valueColumn - 1, f.row, 8, 8, 2, *WordValue(s, field) != 0 ? 1 : 0);
  }
}

void Mark(int field, bool on) { form_mark({kFields[field].labelColumn - 1, kFields[field].row, 16}, on); }

}  // namespace

int& optimisation_settings_field() { return g_field; }

int EditOptimisationSettings() {
  int status = LoadSystemControl(0);
  // Returning before PushScreen keeps the push and the pop paired.
  if (status != 0) return status;
  PushScreen();
  DistributionSettings work;
  DecodeDistributionSettings(system_control().DistributionSettings(), &work);
  row23_clear();
  blank_rect(0, 1, SCREEN_COLUMNS, 22);
  set_attribute(0xA1);
  put_text_at(2, 2, "[ 最適化コントロール設定 ]"_sj);
  reset_attribute();
  frame_draw(0, 4, 80, 13, "", attr::PANEL);
  for (const Field& f : kFields) put_text_at(f.labelColumn, f.row, f.label);
  for (int i = 0; i < 9; ++i) ShowValue(work, i);
  const KeyTable keys = form_keys("最適化コントロール設定"_sj, true, true);
  key_table_bars(keys, attr::COMMAND_BAR, attr::COMMAND_BAR2);
  int& current = g_field;
  // The index can be set from outside through optimisation_settings_field, so it is checked before
  // it indexes kFields.
  if (current < 0 || current > 8) current = 0;
  Mark(current, true);
  bool saveFailed = false;
  for (int result = -1; result < 0;) {
    KeyCode k = read_key(0);
    if (form_help_key(k, keys)) continue;
    bool shiftHeld = shift_pressed(shift::SHIFT);
    const Field& f = kFields[current];
    if (k == key::UP || k == key::DOWN) {
      Mark(current, false);
      form_move(&current, 9, k, shiftHeld);
      Mark(current, true);
    } else if (f.kind == CHOICE && form_step_choice(WordValue(work, current), 2, k)) {
      ShowValue(work, current);
    } else if (k == key::RETURN && f.kind == TIME) {
      int32_t* seconds = TimeValue(work, current);
      char shown[16];
      std::snprintf(shown, sizeof shown, "%*ld", 8, static_cast<long>(SecondsToMinuteSecond(*seconds)));
      put_text_at(f.valueColumn, f.row, shown);
      // The time is typed in its minute-second form and converted back to seconds; any key but
      // RETURN leaves the old value.
      NumberField n{0, 999959, SecondsToMinuteSecond(*seconds), 0, 6};
      if (number_field(f.valueColumn + 2, f.row, n) == key::RETURN) *seconds = MinuteSecondToSeconds(n.value);
      // Redrawing also puts back the normal time format after a cancelled entry, since the raw
      // number was written over it.
      for (int i = 0; i < 4; ++i) ShowValue(work, i);
    } else if (k == key::RETURN && f.kind == COUNT) {
      NumberField n{1, 18, *WordValue(work, current), 1, 2};
      if (number_field(f.valueColumn, f.row, n) == key::RETURN) *WordValue(work, current) = static_cast<int16_t>(n.value);
      for (int i = 0; i < 4; ++i) ShowValue(work, i);
    } else if (form_leave_key(k)) {
      result = form_ask_leave(
          18, &saveFailed,
          [&] {
            // The edit reaches the record in memory only here; a failed save is handed back to the
            // dialog and is also kept as the form's status.
            EncodeDistributionSettings(work, system_control().DistributionSettings());
            status = SaveSystemControlSafely(system_control().backupFiles());
            return status;
          },
          [&] {
            status = LoadSystemControl(0);
            return 0;  // leaves, whatever the reload gave
          },
          true);
    }
  }
  PopScreen();
  return status;
}

}  // namespace velm
