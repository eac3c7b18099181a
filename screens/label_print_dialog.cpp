/*
 * Leads from the print question through the optional title and date windows to PrintLabels. Each
 * step runs only if the one before it was confirmed. The title goes into the caller's settings,
 * while the date is kept in g_labelDate and offered again at the next print.
 */
#include "screens/label_print_dialog.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "ui/screen_lines.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// Negative until the first print or a caller of label_date sets it.
CalendarDate g_labelDate = -1;

}  // namespace

CalendarDate& label_date() { return g_labelDate; }

void PrintLabelsAsking(LabelSettings* s, const DistributionResult& result) {
  if (g_labelDate < 0) g_labelDate = TodayDate();
  // Returns what `edit` gave, after closing the window. A window that does not open counts as a
  // cancel, so nothing is printed.
  auto inputWindow = [](const char* title, int width, const std::function<bool(Window&)>& edit) {
    Window w;
    w.column = 2;
    w.row = 20;
    w.width = static_cast<int16_t>(width + 4);
    w.height = 3;
    w.title = title;
    std::unique_ptr<SavedArea> save;
    if (text_wind_open_saved(w, save) != 0) return false;
    bool ok = edit(w);
    text_wind_close_saved(w, save);
    return ok;
  };
  bool go = true;
  if (s->askTitle) {
    go = inputWindow("ﾗﾍﾞﾙﾀｲﾄﾙ"_sj, 60, [&](Window& w) {
      std::string title = s->labelTitle;
      if (text_field(w.column + 2, w.row + 1, 60, title, INSERT_MODE) != key::RETURN) return false;
      // Reached only after RETURN; clearing the whole field leaves nothing of a longer old title
      // behind.
      std::memset(s->labelTitle, 0, sizeof s->labelTitle);
      std::strncpy(s->labelTitle, title.c_str(), 60);
      return true;
    });
  }
  // A cancel here stops the print, but a title entered just before stays in the settings.
  if (go && s->askDate) {
    go = inputWindow("ﾗﾍﾞﾙ日付"_sj, 10, [&](Window& w) {
      NumberField n{0, 99999999, g_labelDate, 0, 8};
      if (number_field(w.column + 2, w.row + 1, n) != key::RETURN) return false;
      g_labelDate = n.value;
      return true;
    });
  }
  if (go) {
    wait_box(0, 0, 1, attr::NOTICE_BOX, 4);
    PrintLabels(*s, result, g_labelDate);
    wait_box(0, 0, 0, 0, 0);
  }
}

void StartLabelPrint(LabelSettings* s, const DistributionResult& result) {
  if (g_labelDate < 0) g_labelDate = TodayDate();
  // The slot stays marked through the question and the print, and gets its normal look back on
  // either answer.
  command_bar_mark(attr::MARKED_SLOT, 2);
  DialogStyle& style = dialog_style();
  style.row = 12;
  int answer = ask_confirm(style, "ﾗﾍﾞﾙ印刷します。"_sj, nullptr);
  dialog_style_reset();
  if (answer == 1) PrintLabelsAsking(s, result);
  command_bar_mark(attr::COMMAND_BAR, 2);
}

}  // namespace velm
