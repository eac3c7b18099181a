/*
 * Draws the fixed rows by setting an attribute, writing text and painting rectangles on the
 * console grid. A row that is to come back later goes through row_save first, and the guide line
 * also notes its row in the shared ToolkitState, so that the next guide call can undo it. The
 * coloured rows leave the attribute reset, while screen_title_draw and blank_rect give the
 * caller's attribute back.
 */
#include "ui/screen_lines.h"

#include <cstdio>
#include <cstring>

#include "core/text_util.h"
#include "ui/window.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

bool RowInRange(int row) { return row >= 0 && row < SCREEN_ROWS; }

void WriteLabel(int column, int row, const char* label) {
  char text[64];
  // Padding to six columns wipes what a longer label left there: "ABC" is written with three
  // blanks after it, and a null label becomes six blanks. Six is a minimum, so a longer label runs
  // on past its slot.
  std::snprintf(text, sizeof text, "%-6s", label ? label : "");
  put_text_at(column, row, text);
}

void PaintOutline(int col, int row, int width, int height, TextAttribute a) {
  paint_rect(col, row, width, 1, a);
  paint_rect(col, row + height - 1, width, 1, a);
  paint_rect(col, row, 1, height, a);
  paint_rect(col + width - 1, row, 1, height, a);
}

}  // namespace

const char* const TITLE_BAR_PROGRAM_TITLE = " VELM ｶｾｯﾄﾃｰﾌﾟ振り分けｼｽﾃﾑ   "_sj;
const char TITLE_BAR_VERSION[] = "1.08";
const char* const TITLE_BAR_CREDIT = " Linux版 "_sj;

// A slot is six label columns and one for its digit, hence steps of 7, with three more between the
// fifth and the sixth (32 to 42).
const int COMMAND_BAR_COLUMNS[10] = {4, 11, 18, 25, 32, 42, 49, 56, 63, 70};

const char* const SCREEN_TITLES[7] = {
    "[ ﾃﾞｰﾀ登録 ]"_sj,     "[ 振り分けﾃﾞｰﾀ選択 ]"_sj, "[ 振り分け結果 ]"_sj,
    "[ ﾊﾞｰｺｰﾄﾞ入力  ]"_sj, "[ 振り分けなし ]"_sj,     "[ ２分割結果   ]"_sj,
    "[ 最良解       ]"_sj,
};

void title_bar_draw(int) {
  if (toolkit_state().quietScreen) {
    row_clear(0);
    return;
  }
  set_attribute(attr::WHITE_REVERSE);
  clear_rect(0, 0, SCREEN_COLUMNS, 1, ' ');
  set_colour(attr::TITLE_NAME);
  char title[32];
  fit_to_width(title, TITLE_BAR_PROGRAM_TITLE, 30);
  put_text_at(1, 0, title);
  set_colour(attr::TITLE_VERSION);
  char version[32];
  // With "1.08" this is 14 characters, columns 31 to 44, which ends just before the credit at 45;
  // a longer version would be partly overwritten by it.
  std::snprintf(version, sizeof version, " Version %s ", TITLE_BAR_VERSION);
  put_text_at(31, 0, version);
  set_colour(attr::TITLE_CREDIT);
  put_text_at(45, 0, TITLE_BAR_CREDIT);
  reset_attribute();
}

void screen_title_draw(int index, int show) {
  // Cleared before the checks, so a call with show 0 or an index outside 0 to 6 erases the title.
  row_clear(1);
  if (show != 1 || index < 0 || index > 6) return;
  TextAttribute saved = get_attribute();
  set_attribute(attr::NORMAL);
  put_text_at(2, 1, SCREEN_TITLES[index]);
  set_attribute(saved);
}

void guide_line_show(const char* text) { guide_line_show_at(25, 2, text); }

void guide_line_show_at(int column, int row, const char* text) {
  ToolkitState& s = toolkit_state();
  // The old guide goes first: if the new one is for the same row, saving before restoring would
  // keep the old guide as the background.
  if (s.guideShown) {
    row_restore(s.guideRow);
    s.guideShown = false;
  }
  if (!text) return;
  row_save(row);
  char cut[SCREEN_COLUMNS + 1];
  copy_columns(cut, text, SCREEN_COLUMNS - column);
  set_attribute(attr::GREEN_REVERSE);
  put_text_at(column, row, cut);
  reset_attribute();
  s.guideShown = true;
  s.guideRow = row;
}

void command_bar_draw(const char* const labels[10], TextAttribute a) {
  row_save(23);
  row_clear(23);
  if (!(a & attr::REVERSE)) set_attribute(attr::WHITE_REVERSE);
  for (int i = 0; i < 10; ++i) {
    char digit[4];
    // Slots 0 to 8 show 1 to 9, and slot 9 shows 0.
    std::snprintf(digit, sizeof digit, "%1d", (i + 1) % 10);
    put_text_at(COMMAND_BAR_COLUMNS[i] - 1, 23, digit);
  }
  set_attribute(a | attr::VISIBLE);
  for (int i = 0; i < 10; ++i) WriteLabel(COMMAND_BAR_COLUMNS[i], 23, labels[i]);
  reset_attribute();
}

void command_bar2_draw(const char* const labels[5], TextAttribute a) {
  row_save(24);
  row_clear(24);
  set_attribute(a | attr::VISIBLE);
  for (int i = 0; i < 5; ++i) WriteLabel(COMMAND_BAR_COLUMNS[5 + i], 24, labels[i]);
  reset_attribute();
}

void command_bar_mark(TextAttribute a, int slot) {
  if (slot < 0 || slot > 9) return;
  paint_rect(COMMAND_BAR_COLUMNS[slot], 23, 6, 1, a | attr::VISIBLE);
}

void command_bar_label(const char* text, TextAttribute a, int slot) {
  if (slot < 0 || slot > 9) return;
  set_attribute(a | attr::VISIBLE);
  WriteLabel(COMMAND_BAR_COLUMNS[slot], 23, text);
  reset_attribute();
}

void command_bar_restore() { restore_rect(0, 23, SCREEN_COLUMNS, 1); }

void row_save(int row) {
  if (RowInRange(row)) save_rect(0, row, SCREEN_COLUMNS, 1);
}
void row_restore(int row) {
  if (RowInRange(row)) restore_rect(0, row, SCREEN_COLUMNS, 1);
}
void row_clear(int row) {
  if (RowInRange(row)) clear_rect(0, row, SCREEN_COLUMNS, 1, ' ');
}
void row23_clear() { row_clear(23); }
void row24_clear() { row_clear(24); }

void blank_rect(int column, int row, int width, int height) {
  TextAttribute saved = get_attribute();
  set_attribute(attr::NORMAL);
  clear_rect(column, row, width, height, ' ');
  set_attribute(saved);
}

void clear_from_row(int row) {
  if (!RowInRange(row)) return;
  clear_rect(0, row, SCREEN_COLUMNS, SCREEN_ROWS - row, ' ');
}

void status_line_show(int column, int row, TextAttribute a, const char* text) {
  if (!RowInRange(row)) return;
  row_clear(row);
  paint_rect(0, row, SCREEN_COLUMNS, 1, a);
  set_attribute(a | attr::VISIBLE);
  put_text_at(column, row, text);
  reset_attribute();
}

void put_text_at(int column, int row, const char* text) {
  set_cursor(column, row);
  put_text(text);
}

void exit_message_show(int milliseconds) {
  int col = 0, row = 1, width = 80, height = 21;
  // Each turn draws the frame, pauses, wipes it and moves in by 2 columns and 1 row on each side.
  // The width goes from 80 to 36 in 11 turns, the height from 21 to 3 in 9 and then stays; column
  // and row end at 22 and 10, the place of the fixed frame drawn after the loop.
  while (width > 36 || height > 3) {
    PaintOutline(col, row, width, height, attr::YELLOW_REVERSE);
    pause_loop(10);
    PaintOutline(col, row, width, height, attr::NORMAL);
    if (width - 4 >= 36) {
      col += 2;
      width -= 4;
    }
    if (height - 2 >= 3) {
      row += 1;
      height -= 2;
    }
  }
  PaintOutline(22, 10, 36, 3, attr::YELLOW_REVERSE);
  set_attribute(attr::NORMAL);
  put_text_at(26, 11, "お疲れさまでした。 (;_;)/~~"_sj);
  console_flush();
  wait_seconds(milliseconds / 1000);
}

}  // namespace velm
