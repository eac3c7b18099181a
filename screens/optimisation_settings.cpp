#include "screens/optimisation_settings.h"

#include <cstdio>

#include "distribution/distribution.h"
#include "screens/screen_stack.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "storage/unsaved_work.h"
#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "ui/screen_lines.h"
#include "ui/settings_form.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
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

int16_t* WordValue(DistributionSettings& s, int field) {
  int16_t* values[9] = {nullptr, nullptr, &s.startCountA, &s.startCountB, &s.optimiseOff, &s.sideAOptimiseOff,
                        &s.registrationOrderFirst, &s.forceLeading, &s.plusOnly};
  return values[field];
}

// The form's field of row `field`: the times are shown as M:SS and entered as MMMSS.
FormField MakeField(DistributionSettings& s, int field) {
  const Field& d = kFields[field];
  FormField f;
  f.label = {d.labelColumn - 1, d.row, 16};
  f.row = d.row;
  f.column = d.valueColumn;
  if (d.kind == TIME) {
    int32_t* seconds = TimeValue(s, field);
    f.show = [seconds, d] { put_text_at(d.valueColumn, d.row, FormatPlayingTime(*seconds).c_str()); };
    f.enter = [seconds, d] {
      char shown[16];
      std::snprintf(shown, sizeof shown, "%*ld", 8, static_cast<long>(SecondsToMinuteSecond(*seconds)));
      put_text_at(d.valueColumn, d.row, shown);
      NumberField n{0, 999959, SecondsToMinuteSecond(*seconds), 0, 6};
      if (number_field(d.valueColumn + 2, d.row, n) != key::RETURN) return false;
      *seconds = MinuteSecondToSeconds(n.value);
      return true;
    };
    return f;
  }
  int16_t* value = WordValue(s, field);
  f.set = [value](int32_t v) { *value = static_cast<int16_t>(v); };
  if (d.kind == COUNT) {
    f.digits = 2;
    f.minimum = 1;
    f.maximum = 18;
    f.defaultValue = 1;
    f.get = [value] { return *value; };
  } else {
    // Value v's cell: 8 columns from the value column + v x 8.
    f.kind = FieldKind::CHOICE;
    f.column = d.valueColumn;
    f.count = 2;
    f.cellWidth = 8;
    f.get = [value] { return *value != 0 ? 1 : 0; };
  }
  return f;
}

}  // namespace

int& optimisation_settings_field() { return g_field; }

int EditOptimisationSettings() {
  int status = LoadSystemControl(0);
  if (status != 0) return status;
  PushScreen();
  DistributionSettings work;
  DecodeDistributionSettings(system_control().DistributionSettings(), &work);
  // Both command bars go: the labels of the screen beneath are for keys that do nothing here.
  row23_clear();
  row24_clear();
  blank_rect(0, 1, SCREEN_COLUMNS, 22);
  set_attribute(0xA1);
  put_text_at(2, 2, "[ 最適化コントロール設定 ]"_sj);
  reset_attribute();
  frame_draw(0, 4, 80, 13, "", attr::PANEL);
  for (const Field& f : kFields) put_text_at(f.labelColumn, f.row, f.label);
  Form form;
  for (int i = 0; i < 9; ++i) form.fields.push_back(MakeField(work, i));
  bool saveFailed = false;
  form.keys = form_keys("最適化コントロール設定"_sj, true, true, [&] {
    const int answer = form_ask_leave(
        18, &saveFailed,
        [&] {
          EncodeDistributionSettings(work, system_control().DistributionSettings());
          status = SaveSystemControlSafely(system_control().backupFiles());
          return status;
        },
        [&] {
          status = LoadSystemControl(0);
          return 0;  // leaves, whatever the reload gave
        },
        true);
    return answer < 0 ? Stay() : Leave(answer);
  });
  form.keys.notes = {
      {"有効秒差(時間)"_sj, "各面の時間が目標からこの秒数までなら良しとします。"_sj},
      {"有効秒差(＋－/＋)"_sj, "＋－: 目標の前後どちらにも、＋: 目標より上にだけ。"_sj},
      {"設定開始A面"_sj, "A面の曲数を探し始める数(最適化しない時はA面の曲数)。"_sj},
      {"設定開始B面"_sj, "B面の曲数を探し始める数です。"_sj},
      {"A面最適化"_sj, "しない: A面は設定開始A面の数の曲を選ぶだけで時間を見ず、B面だけを合わせます。"_sj},
      {"登録順優先"_sj, "する: 登録順の最初から窓に収まる所までの曲だけを使います(後の曲は未収録)。"_sj},
      {"ﾃﾞｰﾀ強制設定"_sj, "する: 登録順で最初の設定開始A面の数の曲をA面に、次の設定開始B面の数の曲をB面に必ず入れます。"_sj},
  };
  key_table_bars(form.keys, attr::COMMAND_BAR, attr::COMMAND_BAR2);
  form.current = &g_field;
  // Edits not yet saved are kept if the program must end now.
  PendingSettingsEdits pending([&work] { EncodeDistributionSettings(work, system_control().DistributionSettings()); });
  run_form(form);
  PopScreen();
  return status;
}

}  // namespace velm
