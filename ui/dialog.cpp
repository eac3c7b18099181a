/*
 * Draws the modal boxes that lie over the console's cell grid: button questions, notices, text
 * lists, the wait box and numbered menus. A question goes from its ask function to QuestionBox,
 * which saves the cells underneath, paints the box, lets ButtonLoop run the key table and turns
 * the chosen index into an Answer. All of them share g_dialog, whose style a caller fills just
 * before a question and whose ESC flag lasts for one question. Cells must be saved before a box is
 * painted, and overlapping saves restored newest first. When a save fails, the box is replaced by
 * the memory notice.
 */
#include "ui/dialog.h"

#include "ui/key_table.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ui/screen_lines.h"
#include "core/text_util.h"
#include "core/user_port.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

DialogState g_dialog;

// Offsets count from the frame's inner edge, while WriteLine starts the text one column further
// in, so a button at x covers the line from byte x - 1. In kYesNoSettings, x = 9 and width = 8
// cover bytes 8 to 15, the whole N button. A changed line needs its offsets changed with it.
struct Button {
  int x, width;        // offset from the window's column + 1, and columns
  char letter;         // lower case
  uint8_t kana;        // the katakana of the same key
  int result;          // the Answer
};

struct QuestionKind {
  const char* line;
  Button buttons[3];
  int count;
  int escapeResult;  // the Answer to ESC, also the no-memory result
};

const QuestionKind kYesNoSettings = {
    "Y.はい  N.いいえ  S.設定"_sj,
    {{1, 6, 'y', 0xDD, ANSWER_YES}, {9, 8, 'n', 0xD0, ANSWER_NO}, {19, 6, 's', 0xC4, ANSWER_SETTINGS}},
    3,
    ANSWER_NO};
const QuestionKind kRetryIgnoreCancel = {
    "R.もう一度  I.無視  C.中止"_sj,
    {{1, 10, 'r', 0xBD, ANSWER_RETRY}, {13, 6, 'i', 0xC6, ANSWER_IGNORE}, {21, 6, 'c', 0xBF, ANSWER_CANCEL}},
    3,
    ANSWER_CANCEL};
// ESC and a failed save both give ANSWER_KEEP, so neither restoring nor discarding happens without
// an explicit choice.
const QuestionKind kRestoreKeepDiscard = {
    "R.復元  K.後で  D.破棄"_sj,
    {{1, 6, 'r', 0xBD, ANSWER_RESTORE}, {9, 6, 'k', 0xC9, ANSWER_KEEP}, {17, 6, 'd', 0xBC, ANSWER_DISCARD}},
    3,
    ANSWER_KEEP};
const QuestionKind kConfirm = {"よろしいですか？  Y.はい  N.いいえ"_sj,
                               {{19, 6, 'y', 0xDD, ANSWER_YES}, {27, 8, 'n', 0xD0, ANSWER_NO}},
                               2,
                               ANSWER_ESC};
const QuestionKind kExitSave = {
    "終了します  S.登録終了  Q.破棄終了"_sj,
    {{13, 10, 's', 0xC4, ANSWER_SAVE_AND_LEAVE}, {25, 10, 'q', 0xC0, ANSWER_DISCARD_AND_LEAVE}},
    2,
    ANSWER_ESC};
const QuestionKind kContinueStop = {"どうしますか？  C.継続  S.中止"_sj,
                                    {{17, 6, 'c', 0xBF, ANSWER_CONTINUE}, {25, 6, 's', 0xC4, ANSWER_STOP}},
                                    2,
                                    ANSWER_STOP};
const QuestionKind kIgnoreCancel = {"どうしますか？  I.無視  C.中止"_sj,
                                    {{17, 6, 'i', 0xC6, ANSWER_IGNORE}, {25, 6, 'c', 0xBF, ANSWER_CANCEL}},
                                    2,
                                    ANSWER_CANCEL};
// A notice's answer is not used.
const QuestionKind kNotice = {"よろしいですか？  Y.はい"_sj, {{19, 6, 'y', 0xDD, ANSWER_NO}}, 1, ANSWER_NO};

// Bytes count as columns because in Shift-JIS a half-width character is one byte and a full-width
// one is two. A null text has width 0, so an absent second message never widens a box.
int Width(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }
// An even width lets 40 - width / 2 centre a box exactly: 39 becomes 40, which gives column 20 and
// leaves 20 columns on either side.
int RoundUpEven(int n) { return n + (n & 1); }

// Cuts the text to the interior and pads it with blanks, so the whole line is overwritten whatever
// lay there. Two columns on each side are left for the frame and a margin, hence width - 4.
void WriteLine(const Window& w, int interiorRow, const char* text) {
  char line[SCREEN_COLUMNS + 1];
  char cut[SCREEN_COLUMNS + 1];
  int width = w.width - 4 < 0 ? 0 : w.width - 4;
  copy_columns(cut, text ? text : "", width);
  std::snprintf(line, sizeof line, "%-*s", width, cut);
  set_attribute(mono_plain(w.normalAttribute));
  put_text_at(w.column + 2, w.row + 1 + interiorRow, line);
  reset_attribute();
}

void PaintButton(const Window& w, int buttonRow, const Button& b, bool selected) {
  paint_rect(w.column + 1 + b.x, w.row + 1 + buttonRow, b.width, 1,
             selected ? w.barOnMarkedAttribute : mono_plain(w.normalAttribute));
}

// The keys of a question box, as its loop looks them up and HELP lists them: RETURN on
// the button under the bar, LEFT/RIGHT, each button's letter (and its kana), ESC where
// it is allowed, and HELP. `pressed` is the key being looked up; the entries set
// *outcome to the chosen button, -1 for ESC.
KeyTable ButtonKeys(const char* title, const Window& w, const QuestionKind& kind, int buttonRow, int& current,
                    int& outcome, const KeyCode& pressed, std::vector<std::string>& texts) {
  KeyTable t{title};
  t.entries.push_back({{key::RETURN}, nullptr, "ｶｰｿﾙのﾎﾞﾀﾝで答えます。"_sj, [&] {
                         outcome = current;
                         return Stay();
                       }});
  t.entries.push_back({{key::LEFT, key::RIGHT}, nullptr, "ｶｰｿﾙを隣のﾎﾞﾀﾝへ動かします。"_sj, [&, buttonRow] {
                         const int previous = current;
                         if (pressed == key::LEFT) current = current == 0 ? kind.count - 1 : current - 1;
                         else current = current == kind.count - 1 ? 0 : current + 1;
                         // The old button is unpainted before the new one is painted. In a box
                         // with one button both are the same, and this order leaves it
                         // highlighted.
                         PaintButton(w, buttonRow, kind.buttons[previous], false);
                         PaintButton(w, buttonRow, kind.buttons[current], true);
                         return Stay();
                       }});
  texts.clear();
  // The table entries point into these strings. Reserving first keeps push_back from reallocating
  // and moving them, which would leave the earlier pointers dangling.
  texts.reserve(kind.count);
  for (int i = 0; i < kind.count; ++i) {
    const Button& b = kind.buttons[i];
    // The button's word in the box's line ("Y.はい" gives "はい").
    const std::string word = std::string(kind.line).substr(static_cast<size_t>(b.x + 1), static_cast<size_t>(b.width - 2));
    texts.push_back("「"_sj + word + "」で答えます。"_sj);
    const auto letter = static_cast<KeyCode>(b.letter);
    t.entries.push_back({{static_cast<KeyCode>(letter - 'a' + 'A'), letter, b.kana}, nullptr,
                         texts.back().c_str(), [&, i] {
                           current = i;
                           outcome = i;
                           return Stay();
                         }});
  }
  // The flag is read once, while the table is built. Without this entry ESC matches nothing here
  // and the loop goes on waiting.
  if (g_dialog.escapeAllowed)
    t.entries.push_back({{key::ESC}, nullptr, "答えずに閉じます。"_sj, [&] {
                           outcome = -1;
                           return Stay();
                         }});
  add_help_entry(t);
  return t;
}

// The button loop; returns the index of the chosen button, or -1 for ESC.
int ButtonLoop(const Window& w, const QuestionKind& kind, int buttonRow, const char* title) {
  int current = 0;
  // -2 means no answer yet; it has to differ from -1 (ESC) and from the button indexes, which
  // start at 0.
  int outcome = -2;
  KeyCode k = 0;
  std::vector<std::string> texts;
  // The entries hold references to current, outcome and k, so the table is built once and must not
  // outlive these locals. Each key has to be stored in this same k, or LEFT and RIGHT would
  // compare against a stale one.
  const KeyTable keys = ButtonKeys(title, w, kind, buttonRow, current, outcome, k, texts);
  flush_keys();
  while (outcome == -2) {
    k = read_key(0);
    key_click();
    KeyStep step;
    run_key_entry(keys, k, &step);
  }
  // A ban on ESC holds for one question only; the failed-save path in QuestionBox lifts it too.
  g_dialog.escapeAllowed = true;
  return outcome;
}

int QuestionBox(const DialogStyle& s, const QuestionKind& kind, const char* message,
                const char* message2, bool singleLine) {
  Window w;
  int buttonRow;
  // The exit question has no message, only the button line: 34 columns of text plus 4 for frame
  // and margins make 38.
  if (singleLine) {
    w.height = 3;
    w.width = 38;
    buttonRow = 0;
  } else {
    w.height = static_cast<int16_t>(message2 ? 5 : 4);
    buttonRow = message2 ? 2 : 1;
    // The box fits the longest of the messages and the button line. For kYesNoSettings with a
    // short message that is 24 + 4 = 28 columns, placed at column 26.
    int longest = Width(message) > Width(message2) ? Width(message) : Width(message2);
    int width = longest + 4 > Width(kind.line) + 4 ? longest + 4 : Width(kind.line) + 4;
    w.width = static_cast<int16_t>(RoundUpEven(width));
  }
  if (w.width > SCREEN_COLUMNS) w.width = SCREEN_COLUMNS;
  w.column = static_cast<int16_t>(40 - w.width / 2);
  w.row = s.row;
  // A box that would run off the bottom is moved up instead of cut: 5 rows asked for at row 22 of
  // 25 start at row 20.
  if (w.row + w.height > SCREEN_ROWS) w.row = static_cast<int16_t>(SCREEN_ROWS - w.height);
  if (w.row < 0) w.row = 0;

  // Nothing is painted yet, so a failure can return at once. The style s may be g_dialog.style,
  // which memory_notice overwrites and resets, so s must not be read after that call.
  std::unique_ptr<SavedArea> save = save_area(w.column, w.row, w.width, w.height);
  if (!save) {
    memory_notice();
    g_dialog.escapeAllowed = true;
    return kind.escapeResult;
  }
  w.frameAttribute = s.frame | attr::VISIBLE;
  w.titleAttribute = s.title | attr::VISIBLE;
  w.normalAttribute = s.normal | attr::VISIBLE;
  w.barAttribute = s.bar | attr::VISIBLE;
  w.markedAttribute = s.marked | attr::VISIBLE;
  w.barOnMarkedAttribute = s.barOnMarked | attr::VISIBLE;

  beep(1);
  beep(0);
  bool cursorWasShown = cursor_shown();
  text_wind_open(w);
  if (!singleLine) {
    WriteLine(w, 0, message);
    if (message2) WriteLine(w, 1, message2);
  }
  WriteLine(w, buttonRow, kind.line);
  // The first button starts highlighted to match current = 0 in ButtonLoop.
  for (int i = 0; i < kind.count; ++i) PaintButton(w, buttonRow, kind.buttons[i], i == 0);
  int outcome = ButtonLoop(w, kind, buttonRow, message ? message : kind.line);
  restore_area(*save);
  show_cursor(cursorWasShown);
  return outcome < 0 ? kind.escapeResult : kind.buttons[outcome].result;
}

// Waits for any key over a box whose area is saved, as the text-list boxes do.
void ShowAndWait(Window& w, const char* const* texts, int count) {
  std::unique_ptr<SavedArea> save = save_area(w.column, w.row, w.width, w.height);
  if (!save) {
    memory_notice();
    return;
  }
  beep(1);
  beep(0);
  bool cursorWasShown = cursor_shown();
  text_wind_open(w);
  set_attribute(mono_plain(w.normalAttribute));
  for (int i = 0; i < count; ++i) {
    char line[SCREEN_COLUMNS + 1];
    std::snprintf(line, sizeof line, "%-*s", w.width - 4, texts[i]);
    put_text_at(w.column + 2, w.row + 1 + i, line);
  }
  reset_attribute();
  // Keys typed before the box appeared must not dismiss it unread; the flush at the end likewise
  // keeps surplus keys from the caller.
  flush_keys();
  read_key(0);
  restore_area(*save);
  show_cursor(cursorWasShown);
  flush_keys();
}

}  // namespace

DialogState& dialog_state() { return g_dialog; }
// Also drops a pending wait-box save without putting its cells back, so a wait box still on screen
// can no longer be removed by wait_box.
void dialog_reset() { g_dialog = DialogState{}; }
DialogStyle& dialog_style() { return g_dialog.style; }
void dialog_style_reset() { g_dialog.style = DialogStyle{}; }
void dialog_allow_escape(int flag) { g_dialog.escapeAllowed = flag != 0; }

int ask_yes_no_settings(DialogStyle& s, const char* m, const char* m2) { return QuestionBox(s, kYesNoSettings, m, m2, false); }
int ask_retry_ignore_cancel(DialogStyle& s, const char* m, const char* m2) { return QuestionBox(s, kRetryIgnoreCancel, m, m2, false); }
int ask_restore_keep_discard(DialogStyle& s, const char* m, const char* m2) {
  return QuestionBox(s, kRestoreKeepDiscard, m, m2, false);
}
int ask_confirm(DialogStyle& s, const char* m, const char* m2) { return QuestionBox(s, kConfirm, m, m2, false); }
int ask_confirm_short(DialogStyle& s, const char* m) { return QuestionBox(s, kConfirm, m, nullptr, false); }
int ask_exit_save(DialogStyle& s) { return QuestionBox(s, kExitSave, nullptr, nullptr, true); }
int ask_continue_stop(DialogStyle& s, const char* m, const char* m2) { return QuestionBox(s, kContinueStop, m, m2, false); }

// Resets the shared style afterwards, even when s is some other style; the ask functions above
// leave that to their caller.
int ask_ignore_cancel(DialogStyle& s, const char* m, const char* m2) {
  int result = QuestionBox(s, kIgnoreCancel, m, m2, false);
  dialog_style_reset();
  return result;
}

void notice_box(DialogStyle& s, const char* m) { QuestionBox(s, kNotice, m, nullptr, false); }
void notice_box2(DialogStyle& s, const char* m, const char* m2) { QuestionBox(s, kNotice, m, m2, false); }

// Only the frame, title and text colours are set here; the other attributes come from the shared
// style as it stands. ESC is disabled, so the notice has to be answered with its button.
void message_box(int column, int row, uint8_t colour, uint8_t flags, const char* message,
                 const char* message2) {
  DialogStyle& s = g_dialog.style;
  s.column = static_cast<int16_t>(column);
  s.row = static_cast<int16_t>(row);
  s.frame = s.title = s.normal = static_cast<TextAttribute>(colour | flags | attr::VISIBLE);
  dialog_allow_escape(0);
  notice_box2(s, message, message2);
  dialog_style_reset();
}

// N, ESC and a failed save all give 0, so only an explicit yes counts as consent.
int ask_yes_no_at(int column, int row, const char* message) {
  DialogStyle& s = g_dialog.style;
  s.column = static_cast<int16_t>(column);
  s.row = static_cast<int16_t>(row);
  int result = ask_confirm_short(s, message);
  dialog_style_reset();
  return result == ANSWER_YES ? 1 : 0;
}

// Returns the Answer itself, so a caller can tell ESC from N, which ask_yes_no_at cannot.
int ask_confirm_at_row(int row, const char* message, const char* message2) {
  DialogStyle& s = g_dialog.style;
  s.row = static_cast<int16_t>(row);
  int result = ask_confirm(s, message, message2);
  dialog_style_reset();
  return result;
}

int ask_exit_save_at_row(int row) {
  DialogStyle& s = g_dialog.style;
  s.row = static_cast<int16_t>(row);
  int result = ask_exit_save(s);
  dialog_style_reset();
  return result;
}

int printer_not_ready() {
  DialogStyle& s = g_dialog.style;
  s.row = 12;
  int result = ask_retry_ignore_cancel(s, "プリンターの準備がまだのようです。"_sj, nullptr);
  dialog_style_reset();
  return result;
}

// Takes one key and drops it unless it is ESC. Returns 1 only when ESC was pressed and the
// question was then answered with yes.
int check_abort_key(int column, int row, const char* question) {
  KeyCode k = read_key(0);
  if (k != key::ESC) return 0;
  return ask_yes_no_at(column, row, question ? question : "処理を中止します。"_sj);
}

// Widens the box by two columns on each side where the screen allows. Column 26 with width 28
// saves columns 24 to 55; column 50 with width 30 saves 48 to 79, where the 2 extra columns only
// make up for the shift left. Just the right and bottom edges are clamped, so column and row must
// not be negative.
SavedArea saved_area_for(int column, int row, int width, int height) {
  SavedArea a;
  a.row = row;
  a.height = height;
  a.column = column - 2 >= 0 ? column - 2 : column;
  int extra = a.column + width + 4 <= SCREEN_COLUMNS ? 4 : a.column + width + 2 <= SCREEN_COLUMNS ? 2 : 0;
  a.width = width + extra;
  if (a.column + a.width > SCREEN_COLUMNS) a.width = SCREEN_COLUMNS - a.column;
  if (a.row + a.height > SCREEN_ROWS) a.height = SCREEN_ROWS - a.row;
  return a;
}

// Returns null when memory runs out, and callers must check for it. A positive failAllocations
// forces that result: a value of 2 makes the next two calls fail.
std::unique_ptr<SavedArea> save_area(int column, int row, int width, int height) {
  if (g_dialog.failAllocations > 0) {
    --g_dialog.failAllocations;
    return nullptr;
  }
  std::unique_ptr<SavedArea> area(new (std::nothrow) SavedArea(saved_area_for(column, row, width, height)));
  if (!area) return nullptr;
  try {
    // The nothrow new covers only the SavedArea object; the cell vector still reports failure by
    // throwing, so that is turned into null as well.
    area->cells.resize(static_cast<size_t>(area->width) * area->height);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const ConsoleState& c = console_state();
  for (int y = 0; y < area->height; ++y)
    for (int x = 0; x < area->width; ++x)
      area->cells[y * area->width + x] = c.screen.cells[area->row + y][area->column + x];
  return area;
}

// Writes the cells back but leaves the save intact; whoever owns it has to release it.
void restore_area(const SavedArea& area) {
  ConsoleState& c = console_state();
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x)
      c.screen.cells[area.row + y][area.column + x] = area.cells[y * area.width + x];
}

// Moves an odd column one to the left in the caller's own window, so 27 becomes 26. On failure
// save is null and no window is open, so text_wind_close_saved must not follow.
int text_wind_open_saved(Window& w, std::unique_ptr<SavedArea>& save) {
  if (w.column & 1) --w.column;
  save = save_area(w.column, w.row, RoundUpEven(w.width), w.height);
  if (!save) {
    memory_notice();
    return -1;
  }
  text_wind_open(w);
  return 0;
}

// Releases the save after restoring it, so a second close finds null and reports the error instead
// of painting old cells again.
int text_wind_close_saved(Window&, std::unique_ptr<SavedArea>& save) {
  if (!save) {
    error_box("退避データをＰｕｔ出来ません！！"_sj, "退避データが異常です。( NULL )"_sj);
    return -1;
  }
  restore_area(*save);
  save.reset();
  return 0;
}

// Any value of show other than 1 removes the box, and does nothing if none is up. The box stays
// after the call returns, which is why its save lives in g_dialog.
void wait_box(int dx, int dy, int show, uint8_t colour, uint8_t flags, bool flushNow) {
  if (show != 1) {
    if (g_dialog.waitBoxSave) restore_area(*g_dialog.waitBoxSave);
    g_dialog.waitBoxSave.reset();
    return;
  }
  // Keeps the column even, for negative offsets too: 3 becomes 2 and -3 becomes -4.
  if (dx & 1) --dx;
  Window w;
  w.width = 32;
  w.height = 3;
  int column = 24 + dx;
  if (column < 0) column = 0;
  if (column + w.width > SCREEN_COLUMNS) column = SCREEN_COLUMNS - w.width;
  int row = 11 + dy;
  if (row < 0) row = 0;
  if (row + w.height > SCREEN_ROWS) row = SCREEN_ROWS - w.height;
  w.column = static_cast<int16_t>(column);
  w.row = static_cast<int16_t>(row);
  TextAttribute a = static_cast<TextAttribute>(colour | flags | attr::VISIBLE);
  w.frameAttribute = w.titleAttribute = w.normalAttribute = a;
  w.barAttribute = w.markedAttribute = w.barOnMarkedAttribute = a;
  // The previous wait box is taken away before the new save; otherwise its picture would be saved
  // as background and come back when the new box closes.
  if (g_dialog.waitBoxSave) restore_area(*g_dialog.waitBoxSave);
  g_dialog.waitBoxSave = save_area(w.column, w.row, w.width, w.height);
  if (!g_dialog.waitBoxSave) {
    memory_notice();
    return;
  }
  static const char* const kLine[] = {"しばらくおまちください・・・"_sj};
  MenuList l = menu_list(28, 1, kLine);
  text_wind_open(w);
  text_wind_data_print(w, l);
  if (flushNow) console_flush();
}

// The number of texts comes from the template's height less the two frame rows, so texts must hold
// at least that many entries. The size, position, title and shadow are changed on a copy.
void string_list_box(const Window& templ, const char* const* texts) {
  int count = templ.height - 2;
  if (count > 5) {
    bottom_alarm("  文字列データ数は５以下だよーん！！ --- PUSH ANY KEY ---  "_sj);
    return;
  }
  if (count < 1) return;
  int longest = 0;
  for (int i = 0; i < count; ++i) longest = Width(texts[i]) > longest ? Width(texts[i]) : longest;
  Window w = templ;
  w.width = static_cast<int16_t>(RoundUpEven(longest) + 4);
  if (w.width > SCREEN_COLUMNS) w.width = SCREEN_COLUMNS;
  w.height = static_cast<int16_t>(count + 2);
  w.column = static_cast<int16_t>(40 - w.width / 2);
  w.row = static_cast<int16_t>(12 - count / 2);
  w.title = "";
  w.shadowAttribute = 0;
  ShowAndWait(w, texts, count);
}

void notice_lines_box(int, int row, uint8_t colour, uint8_t flags, const char* line1,
                      const char* line2, const char* line3) {
  const char* lines[3];
  int count = 0;
  // Null lines are skipped and the rest close up, so a null line2 gives a box of two lines without
  // a gap.
  for (const char* l : {line1, line2, line3})
    if (l) lines[count++] = l;
  if (count == 0) return;
  int longest = 0;
  for (int i = 0; i < count; ++i) longest = Width(lines[i]) > longest ? Width(lines[i]) : longest;
  // The rounded width is even, so 76 is the largest that passes, giving a box of exactly 80
  // columns; a line of 77 rounds to 78 and is refused.
  if (RoundUpEven(longest) > 77) {
    bottom_alarm("  最大文字列数は( 76Byte )以下だよーん！！ --- PUSH ANY KEY ---  "_sj);
    return;
  }
  Window w;
  w.width = static_cast<int16_t>(RoundUpEven(longest) + 4);
  w.height = static_cast<int16_t>(count + 2);
  int column = 40 - w.width / 2;
  if (column + w.width > SCREEN_COLUMNS) column = SCREEN_COLUMNS - w.width;
  w.column = static_cast<int16_t>(column);
  // Moves a box that is too low up to the last rows: three lines at row 21 would need 26 rows, so
  // it starts at 20 and ends on row 24.
  w.row = static_cast<int16_t>(row + count + 2 > 25 ? 23 - count : row);
  TextAttribute a = static_cast<TextAttribute>(colour | flags | attr::VISIBLE);
  w.frameAttribute = w.titleAttribute = w.normalAttribute = a;
  w.barAttribute = w.markedAttribute = w.barOnMarkedAttribute = a;
  int crtMode = toolkit_state().crtMode;
  set_crt_mode(CRT_COLOUR);  // always drawn in colour
  ShowAndWait(w, lines, count);
  set_crt_mode(crtMode);
}

// Needs no save_area: only row 22 is borrowed, and it must be saved before it is cleared.
void bottom_alarm(const char* text) {
  flush_keys();
  beep_for(100);
  row_save(22);
  row_clear(22);
  set_attribute(attr::ALARM);
  put_text_at(0, 22, text);
  reset_attribute();
  read_key(0);
  row_restore(22);
  flush_keys();
}

// The notice is itself a box and needs a save. If that fails too, QuestionBox calls back here, and
// the flag turns the second call into a beep instead of endless recursion.
void memory_notice() {
  if (g_dialog.inMemoryNotice) {
    beep_for(100);  // the notice itself could not be shown
    return;
  }
  g_dialog.inMemoryNotice = true;
  error_box(" ### メモリー不足です！！ ### "_sj);
  g_dialog.inMemoryNotice = false;
}

// Returns the chosen index from 0, -1 when the menu is left without a choice or cannot be opened,
// and -2 when lastCancels is set and the last entry is chosen.
int numbered_menu(int column, int row, int width, const char* const* entries, int count, const char* title,
                  int preselect, bool lastCancels) {
  Window w = menu_window(column & ~1, row, width, count + 2);
  w.title = title ? title : "";
  const KeyTable keys = menu_keys(w.title, entries, count, "選ばずに戻ります。"_sj);
  // The window keeps only a pointer, so keys must live until the selection is over.
  w.help = &keys;
  MenuList l = menu_list(width - 4, count, entries);
  // The list's current entry and the window's cursor row move together. A preselect of 0 or one
  // out of range leaves the menu at its initial entry.
  if (preselect > 0 && preselect < count) l.current = w.cursorRow = static_cast<int16_t>(preselect);
  std::unique_ptr<SavedArea> save;
  if (text_wind_open_saved(w, save) != 0) return -1;
  text_wind_data_print(w, l);
  // A cancelling last entry gets no digit: four entries with lastCancels set bits 0 to 2. Digits
  // stop at nine entries.
  const int numbered = lastCancels ? count - 1 : count;
  uint32_t digits = 0;
  for (int i = 0; i < numbered && i < 9; ++i) digits |= 1u << i;
  text_wind_hot_keys(digits | (lastCancels ? 1u << 28 : 0));
  text_wind_exit_keys(0);
  KeyCode k = text_wind_select(w, l);
  text_wind_close_saved(w, save);
  if (k != key::RETURN) return -1;
  if (lastCancels && l.current == count - 1) return -2;
  return l.current;
}

// True means the caller may leave. ESC, a failed save of the screen area or a refused confirmation
// gives false, with neither save nor discard called.
bool ask_leave_with_save(const LeaveQuestion& q) {
  const int answer = ask_exit_save_at_row(12);
  if (answer == ANSWER_SAVE_AND_LEAVE) {
    if (q.confirmSave && !ask_yes_no_at(20, 12, q.confirmSave)) return false;
    // A save that returns anything but 0 keeps the user in, so unsaved work is not left behind.
    return q.save() == 0;
  }
  if (answer == ANSWER_DISCARD_AND_LEAVE) {
    if (q.confirmDiscard && !ask_yes_no_at(20, 12, "破棄終了します！"_sj)) return false;
    q.discard();
    return true;
  }
  return false;
}

void error_box(const char* line1, const char* line2) { message_box(20, 10, attr::ERROR_BOX, attr::REVERSE, line1, line2); }

}  // namespace velm
