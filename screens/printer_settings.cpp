/*
 * Edits the list printer's settings in a form over a local copy. A table-like function builds the
 * rows, whose fields point straight into that copy, so typing changes it at once. The copy reaches
 * the settings record only through StorePrinterSettings, called when saving or by the pending-edit
 * hook. Both paths first limit the page length to the paper length.
 */
#include "screens/printer_settings.h"

#include <vector>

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

const char* const kModels[4] = {"PR_201H", "LBP_406E", "ｴﾐｭﾚｰｼｮﾝ"_sj, "ESC/P"};
// A word's position is the value of its choice, so the order must not change. Note that する is 0
// here but 1 in kFeeds.
const char* const kPageBreaks[3] = {"する"_sj, "しない"_sj, "境界"_sj};
const char* const kFeeds[2] = {"しない"_sj, "する"_sj};
const char* const kEnlarge[2] = {"ﾀｲﾌﾟ１"_sj, "ﾀｲﾌﾟ２"_sj};

// A field of the screen: its name, written at column 4 of its row, and the form's field.
struct PrinterField {
  const char* name;
  FormField field;
};

// One of `words`, each `wordWidth` columns in a cell of two more from column 23.
template <int N>
PrinterField Choice(const char* name, int row, int wordWidth, const char* const (&words)[N], int16_t* value) {
  // N is taken from the word table, so the number of choices follows its length. With a word width
  // of 8 the cells are 10 wide and start at columns 23, 33, 43 and 53. The table is kept by
  // pointer and must outlive the form.
  FormField f = WordField(FieldKind::CHOICE, {3, row, 18}, row, value);
  f.column = 23;
  f.count = N;
  f.cellWidth = wordWidth + 2;
  f.words = words;
  return {name, f};
}

// A number of three digits at column 24, entered within minimum..maximum (the minimum when
// nothing is typed).
PrinterField Number(const char* name, int row, int minimum, int maximum, int16_t* value) {
  FormField f = WordField(FieldKind::NUMBER, {3, row, 18}, row, value);
  f.column = 24;
  f.digits = 3;
  f.minimum = minimum;
  f.maximum = maximum;
  f.defaultValue = minimum;
  return {name, f};
}

// The screen's fields, in cursor order.
std::vector<PrinterField> PrinterFields(PrinterSettings& p) {
  // The fields keep pointers into p, so it must stay in place for as long as the form runs.
  return {
      Choice("機  種"_sj, 6, 8, kModels, &p.model),
      Number("用紙縦行数"_sj, 7, 20, 200, &p.paperLines),
      Number("１ページの縦行数"_sj, 8, 20, 200, &p.linesPerPage),
      Number("１行の横文字数"_sj, 9, 60, 200, &p.charsPerLine),
      Choice("改頁"_sj, 10, 6, kPageBreaks, &p.pageBreak),
      Choice("用紙終端時改頁"_sj, 11, 6, kFeeds, &p.feedAtPaperEnd),
      Choice("印字拡大モード"_sj, 12, 6, kEnlarge, &p.enlargeMode),
      Number("印刷部数"_sj, 13, 1, 255, &p.copies),
  };
}

}  // namespace

int EditPrinterSettings() {
  // Loaded before PushScreen, so a failed load can return at once with no saved screen to restore.
  int loaded = LoadSystemControl(0);
  if (loaded != 0) return loaded;
  PushScreen();
  PrinterSettings work = LoadPrinterSettings();
  clear_from_row(1);
  DrawSettingsTitle("[ プリンター設定 ]"_sj);
  frame_draw(0, 4, 80, 12, "", attr::PANEL);
  Form form;
  for (const PrinterField& p : PrinterFields(work)) {
    put_text_at(4, p.field.row, p.name);
    form.fields.push_back(p.field);
  }
  bool saveFailed = false;
  form.keys = form_keys("プリンター設定"_sj, true, true, [&] {
    return LeaveStepOf(AskSettingsLeave(17, &saveFailed, [&] {
      // A page can't be longer than its paper: with 66 paper lines and 80 lines per page, 66 is
      // stored. The working copy itself is changed here.
      if (work.paperLines < work.linesPerPage) work.linesPerPage = work.paperLines;
      StorePrinterSettings(work);
      return SaveSystemControlSafely(system_control().backupFiles());
    }));
  });
  PendingSettingsEdits pending([&] {
    // Applies the same limit to a second copy, leaving the form's own values as typed. This hook
    // only stores into the settings record and doesn't save the file.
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
