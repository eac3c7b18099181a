#include "screens/recording_settings.h"

#include <utility>
#include <vector>

#include "screens/screen_stack.h"
#include "storage/recording_settings.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
#include "ui/settings_form.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

int g_field = 0;

// The colours of the screen's title: cyan.
constexpr TextAttribute kTitleAttribute = 0xA1;
// The frame holds rows 5-15: room for the settings still to come below the two.
constexpr int kFrameRow = 4, kFrameRows = 13;
// The row of the leave question, below the frame.
constexpr int kLeaveRow = 18;

// A number of seconds, 0 to 30 in two digits, with its unit after it.
FormField SecondsField(int row, int* seconds) {
  FormField f;
  f.label = {3, row, 16};
  f.row = row;
  f.column = 22;
  f.digits = 2;
  f.minimum = 0;
  f.maximum = MAX_SILENCE_SECONDS;
  f.defaultValue = 0;
  f.get = [seconds] { return *seconds; };
  f.set = [seconds](int32_t v) { *seconds = static_cast<int>(v); };
  return f;
}

// One row of the screen: its caption from column 4, its field and what follows the value.
struct SettingsRow {
  const char* caption;
  FormField field;
  const char* unit;
};

std::vector<SettingsRow> Rows(RecordingSettings& s) {
  return {
      {"曲間           :"_sj, SecondsField(6, &s.gapSeconds), "秒  (0-30)"_sj},
      {"ﾘｰﾀﾞｰ          :"_sj, SecondsField(8, &s.leaderSeconds), "秒  (0-30)"_sj},
  };
}

}  // namespace

int& recording_settings_field() { return g_field; }

SidePadding PlannedPadding() {
  const RecordingSettings& s = CurrentRecordingSettings();
  return PaddingOnTape(s.leaderSeconds, s.gapSeconds);
}

int EditRecordingSettings() {
  PushScreen();
  const RecordingSettings stored = CurrentRecordingSettings();
  RecordingSettings work = stored;
  // Both command bars go: the labels of the screen beneath are for keys that do nothing here.
  row23_clear();
  row24_clear();
  blank_rect(0, 1, SCREEN_COLUMNS, 22);
  set_attribute(kTitleAttribute);
  put_text_at(2, 2, "[ 録音設定 ]"_sj);
  reset_attribute();
  frame_draw(0, kFrameRow, 80, kFrameRows, "", attr::PANEL);
  Form form;
  for (SettingsRow& r : Rows(work)) {
    put_text_at(r.field.label.column + 1, r.field.row, r.caption);
    put_text_at(r.field.column + r.field.digits + 1, r.field.row, r.unit);
    form.fields.push_back(std::move(r.field));
  }
  int status = 0;
  bool saveFailed = false;
  form.keys = form_keys("録音設定"_sj, false, true, [&] {
    // Nothing changed: nothing to ask.
    if (work.SameValues(stored) && !saveFailed) return Leave(0);
    const int answer = form_ask_leave(
        kLeaveRow, &saveFailed, [&] { return status = SaveRecordingSettings(work); },
        [&] {
          ReloadRecordingSettings();
          return status = 0;
        });
    return answer < 0 ? Stay() : Leave(answer);
  });
  form.keys.notes = {
      {"曲間"_sj, "曲と曲の間の無音の秒数です。各面の時間に、曲と曲の間ごとに数えます。"_sj},
      {"ﾘｰﾀﾞｰ"_sj, "各面の最初の曲の前の無音の秒数です。各面の時間に一度数えます。"_sj},
      {"保存先"_sj, "設定はﾌｫﾙﾀﾞの velm-recording.conf に保存します。"_sj},
  };
  key_table_bars(form.keys, attr::COMMAND_BAR, attr::COMMAND_BAR2);
  form.current = &g_field;
  run_form(form);
  PopScreen();
  return status;
}

}  // namespace velm
