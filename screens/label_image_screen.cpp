/*
 * Shows the lines that LabelFormLines makes for a form, cut to the screen's width, until a leaving
 * key is pressed. The caller's screen is pushed first and popped at the end.
 */
#include "screens/label_image_screen.h"

#include <string>
#include <vector>

#include "core/text_util.h"
#include "screens/screen_stack.h"
#include "ui/screen_lines.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

int ShowLabelImage(const LabelSettings& s, const DistributionResult& result, CalendarDate labelDate, LabelForm form) {
  PushScreen();
  blank_rect(0, 1, SCREEN_COLUMNS, 21);
  const char* labels[10] = {" 終了"_sj, "", "", "", "", "", "", "", "", " 終了"_sj};
  command_bar_draw(labels, attr::COMMAND_BAR);
  set_attribute(attr::NORMAL);
  put_text_at(21, 1, "< ラベル印刷イメージ表示(改行数無視) >"_sj);
  // Today's date serves for this image only; the caller's date stays unset.
  if (labelDate < 0) labelDate = TodayDate();
  std::vector<std::string> lines = LabelFormLines(s, result, labelDate, form);
  int row = 2;
  for (const std::string& line : lines) {
    // Lines past row 22 are dropped, which leaves room for 21.
    if (row > 22) break;
    char fitted[2 * SCREEN_COLUMNS + 2];
    fit_to_width(fitted, line.c_str(), SCREEN_COLUMNS);
    put_text_at(0, row++, fitted);
  }
  reset_attribute();
  // Keys typed ahead would otherwise close the image at once.
  flush_keys();
  for (;;) {
    KeyCode k = read_key(0);
    if (k == key::RETURN || k == key::ESC || k == ' ' || k == key::F1 || k == FKey(10) || k == FKey(15)) break;
  }
  PopScreen();
  return 0;
}

}  // namespace velm
