#include "screens/printer_settings.h"

#include "print/list_printer.h"
#include "screens/screen_stack.h"
#include "screens/settings_screen_parts.h"
#include "storage/system_control.h"
#include "storage/unsaved_work.h"
#include "ui/screen_lines.h"
#include "ui/settings_form.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

struct PrinterField {
  const char* label;
  int row;
  int choiceWidth;  // 0: a number
  const char* const* choices;
  int choiceCount;
  int minimum, maximum;
};
const char* const kModels[4] = {"PR_201H", "LBP_406E", "ｴﾐｭﾚｰｼｮﾝ"_sj, "ESC/P"};
const char* const kPageBreaks[3] = {"する"_sj, "しない"_sj, "境界"_sj};
const char* const kFeeds[2] = {"しない"_sj, "する"_sj};
const char* const kEnlarge[2] = {"ﾀｲﾌﾟ１"_sj, "ﾀｲﾌﾟ２"_sj};
const PrinterField kPrinterFields[8] = {
    {"機  種"_sj, 6, 8, kModels, 4, 0, 3},
    {"用紙縦行数"_sj, 7, 0, nullptr, 0, 20, 200},
    {"１ページの縦行数"_sj, 8, 0, nullptr, 0, 20, 200},
    {"１行の横文字数"_sj, 9, 0, nullptr, 0, 60, 200},
    {"改頁"_sj, 10, 6, kPageBreaks, 3, 0, 2},
    {"用紙終端時改頁"_sj, 11, 6, kFeeds, 2, 0, 1},
    {"印字拡大モード"_sj, 12, 6, kEnlarge, 2, 0, 1},
    {"印刷部数"_sj, 13, 0, nullptr, 0, 1, 255},
};

int16_t* PrinterValue(PrinterSettings& p, int field) {
  int16_t* values[8] = {&p.model, &p.paperLines, &p.linesPerPage, &p.charsPerLine,
                        &p.pageBreak, &p.feedAtPaperEnd, &p.enlargeMode, &p.copies};
  return values[field];
}

}  // namespace

int EditPrinterSettings() {
  int loaded = LoadSystemControl(0);
  if (loaded != 0) return loaded;
  PushScreen();
  PrinterSettings work = LoadPrinterSettings();
  clear_from_row(1);
  DrawSettingsTitle("[ プリンター設定 ]"_sj);
  frame_draw(0, 4, 80, 12, "", attr::PANEL);
  Form form;
  for (int field = 0; field < 8; ++field) {
    const PrinterField& p = kPrinterFields[field];
    put_text_at(4, p.row, p.label);
    int16_t* value = PrinterValue(work, field);
    FormField f;
    f.kind = p.choiceWidth > 0 ? FieldKind::CHOICE : FieldKind::NUMBER;
    f.label = {3, p.row, 18};
    f.row = p.row;
    if (p.choiceWidth > 0) {
      f.column = 23;
      f.count = p.choiceCount;
      f.cellWidth = p.choiceWidth + 2;
      f.words = p.choices;
    } else {
      f.column = 24;
      f.digits = 3;
      f.minimum = p.minimum;
      f.maximum = p.maximum;
      f.defaultValue = p.minimum;
    }
    f.get = [value] { return *value; };
    f.set = [value](int32_t v) { *value = static_cast<int16_t>(v); };
    form.fields.push_back(f);
  }
  bool saveFailed = false;
  form.keys = form_keys("プリンター設定"_sj, true, true, [&] {
    return LeaveStepOf(AskSettingsLeave(17, &saveFailed, [&] {
      if (work.paperLines < work.linesPerPage) work.linesPerPage = work.paperLines;
      StorePrinterSettings(work);
      return SaveSystemControlSafely(system_control().backupFiles());
    }));
  });
  PendingSettingsEdits pending([&] {
    PrinterSettings kept = work;
    if (kept.paperLines < kept.linesPerPage) kept.linesPerPage = kept.paperLines;
    StorePrinterSettings(kept);
  });
  key_table_bars(form.keys, attr::COMMAND_BAR, attr::COMMAND_BAR2);
  const int result = run_form(form);
  PopScreen();
  return result;
}

}  // namespace velm
