#pragma once
// Modal boxes: question boxes with buttons, notices, the error message box, the please-wait
// box, text-list boxes and windows that put the screen back as it was when they close.

#include <functional>
#include <memory>
#include <vector>

#include "ui/console.h"
#include "ui/window.h"

namespace velm {

// One record for the whole program: the row of the next box and its six attributes.
struct DialogStyle {
  int16_t column = 0;  // not used for placement: boxes are centred
  int16_t row = 0;
  TextAttribute frame = attr::PANEL, title = attr::PANEL, normal = attr::PANEL;
  TextAttribute bar = attr::MAGENTA_REVERSE, marked = attr::GREEN_REVERSE, barOnMarked = attr::YELLOW_REVERSE;
};

// A screen area kept while a box or saved window covers it (characters and attributes).
struct SavedArea {
  int column = 0, row = 0, width = 0, height = 0;
  std::vector<Cell> cells;
};

// The boxes' state, in one place.
struct DialogState {
  DialogStyle style;
  bool escapeAllowed = true;
  std::unique_ptr<SavedArea> waitBoxSave;
  int failAllocations = 0;  // tests: so many of the next save buffers are not had
  bool inMemoryNotice = false;
};
DialogState& dialog_state();  // the one state of the program
void dialog_reset();          // the state of a fresh start (tests)

DialogStyle& dialog_style();  // the style the next box takes
void dialog_style_reset();    // the usual style again
void dialog_allow_escape(int flag);  // whether ESC may end the next question (non-zero: yes)

// Question boxes: results as in their comments; "no memory" is when the save buffers for
// the box cannot be had.
int ask_yes_no_settings(DialogStyle& s, const char* message, const char* message2);  // 1 yes, 0 no, 4 settings; ESC 0
int ask_retry_ignore_cancel(DialogStyle& s, const char* message, const char* message2);  // 1, 2, 3; ESC 3
int ask_confirm(DialogStyle& s, const char* message, const char* message2);  // 1 yes, 0 no; ESC 27
int ask_restore_keep_discard(DialogStyle& s, const char* message, const char* message2);  // 1, 2, 3; ESC 2
int ask_confirm_short(DialogStyle& s, const char* message);                  // 1 yes, 0 no; ESC 27
int ask_exit_save(DialogStyle& s);  // 1 save and leave, 0 discard and leave; ESC 27
int ask_continue_stop(DialogStyle& s, const char* message, const char* message2);  // 5, 6; ESC 6
int ask_ignore_cancel(DialogStyle& s, const char* message, const char* message2);  // 2, 3; ESC 3

// A notice of one or two lines in style s that waits for Y (or ESC).
void notice_box(DialogStyle& s, const char* message);
void notice_box2(DialogStyle& s, const char* message, const char* message2);

// A notice at `row` in one colour (with attribute flags) that only Y ends.
void message_box(int column, int row, uint8_t colour, uint8_t flags, const char* message,
                 const char* message2);
// The yes-or-no question of one line at `row`: 1 for yes, 0 for no or ESC.
int ask_yes_no_at(int column, int row, const char* message);
// ask_confirm and ask_exit_save with the box at `row`, the dialog style reset afterwards.
int ask_confirm_at_row(int row, const char* message, const char* message2 = nullptr);
int ask_exit_save_at_row(int row);  // see ask_confirm_at_row
// The error box: the message box at (20, 10) in the error colours.
void error_box(const char* line1, const char* line2 = nullptr);

// The leave question of a screen that owns a list ("S.登録終了  Q.破棄終了" at row 12).
// S: `confirmSave` (when set) is asked at (20, 12), then `save` runs: true (leave) when it
// gives 0. Q: "破棄終了します！" is asked when `confirmDiscard`, then `discard` runs and
// the screen is left. ESC, or a no to a confirmation, stays (false).
struct LeaveQuestion {
  const char* confirmSave = nullptr;
  bool confirmDiscard = false;
  std::function<int()> save;      // 0 when the list was saved
  std::function<void()> discard;  // the list's changes dropped
};
bool ask_leave_with_save(const LeaveQuestion& q);  // true when the screen is to be left
// The printer-not-ready question at row 12: ANSWER_RETRY, ANSWER_IGNORE or ANSWER_CANCEL.
int printer_not_ready();
// Reads a key; ESC asks `question` ("処理を中止します。" when nullptr): 1 to stop, else 0.
int check_abort_key(int column, int row, const char* question = nullptr);

// A window opened over the screen kept in `save`; 0, or -1 after the memory notice.
int text_wind_open_saved(Window& w, std::unique_ptr<SavedArea>& save);
// The screen under the window put back from `save`; 0, or -1 after the error box when
// nothing was kept.
int text_wind_close_saved(Window& w, std::unique_ptr<SavedArea>& save);
// The wait box shown (show 1) or taken away; `flushNow` false leaves it to the next
// update of the terminal.
void wait_box(int dx, int dy, int show, uint8_t colour, uint8_t flags, bool flushNow = true);
// Up to five texts (templ's height less two) in a box in the middle of the screen that a
// key takes away; the box has templ's colours.
void string_list_box(const Window& templ, const char* const* texts);
// Up to three lines (those not nullptr) in a box of one colour at `row`, always in colour,
// until a key is pressed.
void notice_lines_box(int column, int row, uint8_t colour, uint8_t flags, const char* line1,
                      const char* line2, const char* line3);
// A beep and the text on row 22 in the alarm colour until a key is pressed.
void bottom_alarm(const char* text);

// A menu of numbered entries in a window of `width` x (count + 2) at (column, row), chosen
// by cursor and Enter or by the entries' digits; the screen under it comes back when it
// closes. `preselect` puts the bar on an entry. With `lastCancels` the last entry is
// "0:..." and it, Q and 0 cancel. The chosen index, -1 for ESC (and Q or 0), or -2 for
// Enter on the cancel entry.
int numbered_menu(int column, int row, int width, const char* const* entries, int count,
                  const char* title = "", int preselect = 0, bool lastCancels = true);
// The out-of-memory error box (only a beep when that box itself is what failed).
void memory_notice();

// The area a box at (column, row) of width x height saves: two more columns on the left
// and two on the right where the screen allows.
SavedArea saved_area_for(int column, int row, int width, int height);
// The cells of saved_area_for's area kept; nullptr when the memory is not had.
std::unique_ptr<SavedArea> save_area(int column, int row, int width, int height);
void restore_area(const SavedArea& area);  // the kept cells back on the screen

}  // namespace velm
