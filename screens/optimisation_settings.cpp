#include "screens/optimisation_settings.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "distribution/distribution.h"
#include "screens/screen_colours.h"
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

// A time, shown as M:SS and entered as MMMSS.
FormField TimeField(int captionColumn, int row, int column, int32_t* seconds) {
  FormField f;
  f.label = {captionColumn - 1, row, 16};
  f.row = row;
  f.column = column;
  f.show = [seconds, column, row] { put_text_at(column, row, FormatPlayingTime(*seconds).c_str()); };
  f.enter = [seconds, column, row] {
    char shown[16];
    std::snprintf(shown, sizeof shown, "%*ld", 8, static_cast<long>(SecondsToMinuteSecond(*seconds)));
    put_text_at(column, row, shown);
    NumberField n{0, 999959, SecondsToMinuteSecond(*seconds), 0, 6};
    if (number_field(column + 2, row, n) != key::RETURN) return false;
    *seconds = MinuteSecondToSeconds(n.value);
    return true;
  };
  return f;
}

// A count of tracks, 1 to 18 in two digits.
FormField CountField(int captionColumn, int row, int column, int16_t* value) {
  FormField f;
  f.label = {captionColumn - 1, row, 16};
  f.row = row;
  f.column = column;
  f.digits = 2;
  f.minimum = 1;
  f.maximum = 18;
  f.defaultValue = 1;
  f.get = [value] { return *value; };
  f.set = [value](int32_t v) { *value = static_cast<int16_t>(v); };
  return f;
}

// A choice of two whose words are in the caption: value v's cell is the 8 columns from
// `column` + v x 8.
FormField ChoiceField(int captionColumn, int row, int column, int16_t* value) {
  FormField f;
  f.kind = FieldKind::CHOICE;
  f.label = {captionColumn - 1, row, 16};
  f.row = row;
  f.column = column;
  f.count = 2;
  f.cellWidth = 8;
  f.get = [value] { return *value != 0 ? 1 : 0; };
  f.set = [value](int32_t v) { *value = static_cast<int16_t>(v); };
  return f;
}

// One row of the screen: its caption, drawn once one column into the field's label cell,
// and its field over the settings `s`.
struct SettingsRow {
  const char* caption;
  FormField field;
};

std::vector<SettingsRow> Rows(DistributionSettings& s) {
  return {
      {"目標秒数       :"_sj, TimeField(4, 6, 22, &s.targetSeconds)},
      {"有効秒差       :"_sj, TimeField(4, 8, 22, &s.effectiveDifference)},
      {"設定開始A面    :"_sj, CountField(4, 10, 22, &s.startCountA)},
      {"設定開始B面    :"_sj, CountField(4, 12, 22, &s.startCountB)},
      {"最適化         :   する   しない"_sj, ChoiceField(44, 6, 62, &s.optimiseOff)},
      {"A面最適化      :   する   しない"_sj, ChoiceField(44, 8, 62, &s.sideAOptimiseOff)},
      {"登録順優先     :  しない   する"_sj, ChoiceField(44, 10, 62, &s.registrationOrderFirst)},
      {"ﾃﾞｰﾀ強制設定   :  しない   する"_sj, ChoiceField(44, 12, 62, &s.forceLeading)},
      {"有効秒差       :   ＋－     ＋"_sj, ChoiceField(44, 14, 62, &s.plusOnly)},
  };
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
  set_attribute(attr::SETTINGS_TITLE);
  put_text_at(2, 2, "[ 最適化コントロール設定 ]"_sj);
  reset_attribute();
  frame_draw(0, 4, 80, 13, "", attr::PANEL);
  Form form;
  for (SettingsRow& r : Rows(work)) {
    put_text_at(r.field.label.column + 1, r.field.row, r.caption);
    form.fields.push_back(std::move(r.field));
  }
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
