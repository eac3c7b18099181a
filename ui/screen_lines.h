#pragma once
// The fixed lines of every screen: title bar (row 0), screen title (row 1), guide line
// (row 2), the command bars (rows 23 and 24), the row helpers and the closing animation.

#include "ui/console.h"

namespace velm {

// Texts of the title bar: the program title (30 columns), the version and the credit.
extern const char* const TITLE_BAR_PROGRAM_TITLE;
extern const char TITLE_BAR_VERSION[];
extern const char* const TITLE_BAR_CREDIT;

// Columns of the ten labels of row 23 and of the five labels of row 24.
extern const int COMMAND_BAR_COLUMNS[10];
// The titles screen_title_draw shows on row 1, by index.
extern const char* const SCREEN_TITLES[7];

// Row 0: the program title, version and credit (a blank row on the quiet screen).
void title_bar_draw(int mode);
// Row 1 cleared, and with show 1 the screen title of `index` at column 2.
void screen_title_draw(int index, int show);
// The guide text on row 2 from column 25 (see guide_line_show_at).
void guide_line_show(const char* text);
// The row of the guide shown before put back, and `text` (when not nullptr) shown on its
// row in green reverse; that row is kept to be put back.
void guide_line_show_at(int column, int row, const char* text);
// Row 23 (kept first) drawn: the ten slot digits and labels in attribute a.
void command_bar_draw(const char* const labels[10], TextAttribute a);
// Row 24 (kept first) drawn: the five vf･ labels in attribute a.
void command_bar2_draw(const char* const labels[5], TextAttribute a);
// Slot 0 to 9 of row 23 painted in attribute a, its label kept.
void command_bar_mark(TextAttribute a, int slot);
// Slot 0 to 9 of row 23 given a new label in attribute a.
void command_bar_label(const char* text, TextAttribute a, int slot);
// Row 23 put back as command_bar_draw kept it.
void command_bar_restore();
// A row kept on the save page, put back from it, cleared in the current attribute (rows
// outside the screen are ignored).
void row_save(int row);
void row_restore(int row);
void row_clear(int row);
void row23_clear();  // row_clear(23)
void row24_clear();  // row_clear(24)
// A rectangle cleared in the normal attribute (the current one kept).
void blank_rect(int column, int row, int width, int height);
// The rows from `row` to the bottom cleared in the current attribute.
void clear_from_row(int row);
// A status row: cleared, painted in attribute a, the text at `column`.
void status_line_show(int column, int row, TextAttribute a, const char* text);
// The text written at (column, row).
void put_text_at(int column, int row, const char* text);
// The closing animation and message, shown for `milliseconds` (whole seconds of it).
void exit_message_show(int milliseconds);

}  // namespace velm
