#pragma once
// The fixed lines of every screen: title bar (row 0), screen title (row 1), guide line
// (row 2), the command bars (rows 23 and 24), the row helpers and the closing animation.

#include "ui/console.h"

namespace velm {

// Texts of the title bar: the program title (30 columns) and the credit.
extern const char* const TITLE_BAR_PROGRAM_TITLE;
extern const char TITLE_BAR_VERSION[];
extern const char* const TITLE_BAR_CREDIT;

// Columns of the ten labels of row 23 and of the five labels of row 24.
extern const int COMMAND_BAR_COLUMNS[10];
extern const char* const SCREEN_TITLES[7];

void title_bar_draw(int mode);
void screen_title_draw(int index, int show);
void guide_line_show(const char* text);
void guide_line_show_at(int column, int row, const char* text);
void command_bar_draw(const char* const labels[10], TextAttribute a);
void command_bar2_draw(const char* const labels[5], TextAttribute a);
void command_bar_mark(TextAttribute a, int slot);
void command_bar_label(const char* text, TextAttribute a, int slot);
void command_bar_restore();
void row_save(int row);
void row_restore(int row);
void row_clear(int row);
void row23_clear();
void row24_clear();
void blank_rect(int column, int row, int width, int height);
void clear_from_row(int row);
void status_line_show(int column, int row, TextAttribute a, const char* text);
void put_text_at(int column, int row, const char* text);
void exit_message_show(int milliseconds);

}  // namespace velm
