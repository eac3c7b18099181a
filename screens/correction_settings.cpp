/*
 * Lets the user type two times and shows the ratio that follows from them. The edits go into a
 * working copy of the correction block, and the form's refresh recomputes the ratio in that copy
 * on drawing. The system control's own block is overwritten when the leave question saves, or
 * through the callback given to the pending edits.
 */
#include "screens/correction_settings.h"

#include <cstdio>

#include "core/correction.h"
#include "screens/settings_screen_parts.h"
#include "storage/system_control.h"
#include "storage/unsaved_work.h"
#include "ui/line_editor.h"
#include "ui/screen_lines.h"
#include "ui/settings_form.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// Drawing also updates the block: the ratio is stored in `c`, so the copy that is saved carries
// the ratio last shown.
void ShowCorrection(CorrectionBlock& c) {
  char text[32];
  std::snprintf(text, sizeof text, "[ %-*s ]", 8, FormatPlayingTime(c.referenceDiscTime).c_str());
  put_text_at(18, 6, text);
  std::snprintf(text, sizeof text, "[ %-*s ]", 8, FormatPlayingTime(c.machineTime).c_str());
  put_text_at(18, 7, text);
  // With either time at zero there is nothing to compare, and the ratio falls back to 1.0.
  c.correctionRatio = c.referenceDiscTime > 0 && c.machineTime > 0 ? CorrectionRatio(c.referenceDiscTime, c.machineTime)
                                                                   : 1.0;
  std::snprintf(text, sizeof text, "[ %12.5f ]", c.correctionRatio);
  put_text_at(18, 8, text);
}

// The screen's three rows, from row 6: the two times, then the ratio that follows them.
enum CorrectionRow { REFERENCE_ROW = 0, MACHINE_ROW = 1, RATIO_ROW = 2 };

}  // namespace

int EditCorrectionSettings() {
  SystemControl& sc = system_control();
  CorrectionBlock work = sc.correction;
  DrawSettingsTitle("[ 誤差補正時間設定 ]"_sj);
  frame_draw(0, 4, 80, 7, "", attr::PANEL);
  put_text_at(4, 6, "基準ＣＤ時間"_sj);
  put_text_at(4, 7, "使用機械時間"_sj);
  put_text_at(4, 8, "補正率"_sj);
  // The two times are entered as minutes and seconds (MMMSS); the ratio follows them and
  // RETURN on it goes back to the first time.
  Form form;
  for (int row = REFERENCE_ROW; row <= RATIO_ROW; ++row) {
    FormField f;
    f.label = {3, 6 + row, 14};
    f.row = 6 + row;
    f.show = [] {};
    // `row` is captured by value because the loop variable changes under the stored lambda; `work`
    // is shared by reference and outlives the form's run. Leaving the field with a key other than
    // RETURN keeps the old time.
    f.enter = [&work, row] {
      if (row == RATIO_ROW) return true;
      PlayingTime& time = row == REFERENCE_ROW ? work.referenceDiscTime : work.machineTime;
      char shown[16];
      std::snprintf(shown, sizeof shown, "%8ld", static_cast<long>(SecondsToMinuteSecond(time)));
      put_text_at(20, 6 + row, shown);
      // The limit 999959 reads as 9999 minutes 59 seconds, six digits wide.
      NumberField n{0, 999959, SecondsToMinuteSecond(time),
                    row == REFERENCE_ROW ? 0 : SecondsToMinuteSecond(work.referenceDiscTime), 6};
      if (number_field(22, 6 + row, n) != key::RETURN) return false;
      time = MinuteSecondToSeconds(n.value);
      return true;
    };
    form.fields.push_back(f);
  }
  form.refresh = [&work] { ShowCorrection(work); };
  form.advance = true;
  bool saveFailed = false;
  form.keys = form_keys("誤差補正時間設定"_sj, false, true, [&] {
    return LeaveStepOf(AskSettingsLeave(11, &saveFailed, [&] {
      // The copy must come before the save, which writes out the system control and not `work`.
      sc.correction = work;
      return SaveSystemControlSafely(sc.backupFiles());
    }));
  });
  PendingSettingsEdits pending([&] { sc.correction = work; });
  key_table_bars(form.keys, attr::COMMAND_BAR, attr::COMMAND_BAR2);
  const int result = run_form(form);
  clear_from_row(1);
  return result;
}

}  // namespace velm
