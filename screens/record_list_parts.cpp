/*
 * Small helpers for the screens that show record lists: they test the slot under the cursor, ask
 * before a job, and build or draw the texts of the bottom frame line. The text builders only
 * return strings; list_bottom_text does the drawing, with the place and colour taken from the
 * view's window.
 */
#include "screens/record_list_parts.h"

#include <cstdio>

#include "core/user_port.h"
#include "core/sjis/sjis_literal.h"
#include "core/text_util.h"
#include "print/list_printer.h"
#include "storage/data_file.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
using velm::operator""_sj;

namespace velm {

// A slot that cannot be read counts as unused, like one whose inUse is 0.
bool list_entry_used(const ListView& v) {
  CdRecord r;
  return GetListRecord(v.kind, v.current, &r) == 0 && r.inUse;
}

bool ask_below_list(const char* message, const char* message2) { return ask_confirm_at_row(17, message, message2) == 1; }

void print_list_asked(int kind, int count, int lineType) {
  // Slots count from 0, so 7 is the eighth key. The mark is taken off again whatever the answer
  // was.
  command_bar_mark(attr::MARKED_SLOT, 7);
  if (AskPrint("印刷します。"_sj) == ANSWER_YES) PrintRecordList(kind, count, lineType);
  command_bar_mark(attr::COMMAND_BAR, 7);
}

void list_bottom_text(const ListView& v, int offset, const char* text) {
  set_attribute(v.window.frameAttribute);
  put_text_at(v.window.column + offset, v.window.row + v.window.height - 1, text);
  reset_attribute();
}

std::string bracketed_text(const char* text, int width) {
  // The cut text has to fit in 64 bytes with its terminator, which limits the width a caller may
  // pass.
  char cut[64], line[80];
  copy_columns(cut, text, width);
  std::snprintf(line, sizeof line, "[ %-*s ]", width, cut);
  return line;
}

std::string found_count_text(int count) {
  char line[32];
  std::snprintf(line, sizeof line, "検出ﾃﾞｰﾀ数=[%5d]"_sj, count);
  return line;
}

}  // namespace velm
