/*
 * Turns each request of the port into calls to the boxes, rows and keyboard functions of the
 * screen. Its own state is the pending wait box, which ShowWait sets up, KeyWaiting sends once the
 * job has lasted long enough and HideWait ends. The status row is used in the order KeepStatusRow,
 * the texts, EndStatus, since the last puts back what the first kept.
 */
#include "ui/screen_user_port.h"

#include <time.h>

#include <memory>

#include "core/sjis/sjis_literal.h"
#include "input_method/input_method.h"
#include "ui/console.h"
#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "ui/screen_lines.h"
#include "ui/window.h"
using velm::operator""_sj;

namespace velm {

void ScreenUserPort::Report(const char* line1, const char* line2) {
  error_box(line1, line2 && *line2 ? line2 : nullptr);
}

int ScreenUserPort::Ask(Question question, int row, const char* line1, const char* line2) {
  DialogStyle& s = dialog_style();
  // The style is shared by the question boxes, so the row set here is undone by dialog_style_reset
  // below; otherwise a later box could open on this question's row.
  s.row = static_cast<int16_t>(row);
  int answer = 0;
  switch (question) {
    case Question::YesNo: answer = ask_confirm(s, line1, line2); break;
    case Question::YesNoSettings: answer = ask_yes_no_settings(s, line1, line2); break;
    case Question::ContinueStop: answer = ask_continue_stop(s, line1, line2); break;
    case Question::IgnoreCancel: answer = ask_ignore_cancel(s, line1, line2); break;
    case Question::RetryIgnoreCancel: answer = ask_retry_ignore_cancel(s, line1, line2); break;
    case Question::RestoreKeepDiscard: answer = ask_restore_keep_discard(s, line1, line2); break;
  }
  dialog_style_reset();
  return answer;
}

void ScreenUserPort::Inform(const char* line1, const char* line2) {
  message_box(20, 10, attr::NOTICE_BOX, attr::REVERSE, line1, line2 && *line2 ? line2 : nullptr);
}

void ScreenUserPort::MemoryShort() { memory_notice(); }

void ScreenUserPort::Notice(const char* line1, const char* line2) {
  notice_lines_box(0, 10, attr::ERROR_BOX, attr::REVERSE, line1, line2, nullptr);
}

namespace {
int64_t NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
constexpr int64_t LONG_JOB_MS = 100;
}  // namespace

// With onlyIfLong the box is left unsent and the start time noted, so that a short job need not
// flash it.
void ScreenUserPort::ShowWait(bool onlyIfLong) {
  wait_box(0, 0, 1, attr::NOTICE_BOX, attr::REVERSE, !onlyIfLong);
  waitPending_ = onlyIfLong;
  waitSinceMs_ = NowMs();
}

void ScreenUserPort::HideWait() {
  waitPending_ = false;
  wait_box(0, 0, 0, 0, 0);
}

// Sends the pending box at the first poll 100 ms or more after ShowWait, and once only, as the
// flag is cleared: polls at 40 and 90 ms do nothing, one at 130 ms flushes, later ones return at
// once.
void ScreenUserPort::SendLongWait() {
  if (!waitPending_ || NowMs() - waitSinceMs_ < LONG_JOB_MS) return;
  waitPending_ = false;
  console_flush();
}

bool ScreenUserPort::KeyWaiting() {
  SendLongWait();
  return key_waiting();
}
int ScreenUserPort::ReadWaitingKey() { return key_waiting() ? static_cast<int>(read_key(1)) : 0; }
bool ScreenUserPort::StopRequested(int column, int row, const char* question) {
  return key_waiting() && check_abort_key(column, row, question) == 1;
}

void ScreenUserPort::Tick() { update_clock(); }

// Each wait ends at the latest at the next full second, when the clock on the screen is brought up
// to date; the loop ends once wait_for_key reports a key.
void ScreenUserPort::AwaitKey() {
  while (!wait_for_key(milliseconds_to_next_second())) update_clock();
}
void ScreenUserPort::FlushKeys() { flush_keys(); }

// All the keys asked for must be down and others do not matter: SHIFT and CTRL asked with only
// CTRL down gives false, and an empty mask gives true.
bool ScreenUserPort::Held(unsigned keys) {
  if ((keys & HELD_SHIFT) && !shift_pressed(shift::SHIFT)) return false;
  if ((keys & HELD_CTRL) && !shift_pressed(shift::CTRL)) return false;
  if ((keys & HELD_GRPH) && !shift_pressed(shift::GRPH)) return false;
  if ((keys & HELD_CAPS) && !shift_pressed(shift::CAPS)) return false;
  return true;
}

void ScreenUserPort::EditFileMemo(std::string& memo) {
  Window w;
  w.column = 4;
  w.row = 20;
  w.width = 64;
  w.height = 3;
  w.title = "ﾌｧｲﾙﾒﾓ"_sj;
  std::unique_ptr<SavedArea> save;
  if (text_wind_open_saved(w, save) != 0) return;
  line_edit(6, 21, 60, memo, "", INSERT_MODE);  // only Enter ends it
  text_wind_close_saved(w, save);
}

void ScreenUserPort::Alarm(const char* text) { bottom_alarm(text); }

void ScreenUserPort::ShowText(int column, int row, const char* text) {
  // A negative column goes on writing at the cursor, and row is then ignored.
  if (column >= 0) set_cursor(column, row);
  put_text(text);
}

void ScreenUserPort::ClearRows(int row, int count) { blank_rect(0, row, SCREEN_COLUMNS, count); }

// The status row's colours: reverse yellow.
constexpr TextAttribute STATUS_ATTRIBUTE = attr::WHITE_REVERSE;
constexpr int STATUS_ROW = 22;

void ScreenUserPort::KeepStatusRow() { row_save(STATUS_ROW); }

void ScreenUserPort::StatusLine(const char* text) { status_line_show(2, STATUS_ROW, STATUS_ATTRIBUTE, text); }

// Unlike StatusLine this neither clears nor paints the row, so a shorter text leaves the end of a
// longer one before it.
void ScreenUserPort::StatusText(int column, const char* text) {
  set_attribute(STATUS_ATTRIBUTE);
  put_text_at(column, STATUS_ROW, text);
  reset_attribute();
}

void ScreenUserPort::EndStatus() { row_restore(STATUS_ROW); }

void ScreenUserPort::TakeScreenSettings(int crtMode, bool quietScreen, int kanaKanjiControl) {
  SetKanaKanjiControl(kanaKanjiControl);
  set_crt_mode(crtMode);
  set_quiet_screen(quietScreen);
}

// A long job's places: its progress and message at the start of the status row, a print's
// count after "印刷中です." there, and the stop question in the middle of the screen.
constexpr int STATUS_MESSAGE_COLUMN = 2, STATUS_COUNT_COLUMN = 20;
constexpr int JOB_STOP_COLUMN = 20, JOB_STOP_ROW = 12;

// Written in the current attribute, whereas StatusMessage uses the status colours at the same
// place.
void ScreenUserPort::Progress(const char* text) { ShowText(STATUS_MESSAGE_COLUMN, STATUS_ROW, text); }

bool ScreenUserPort::JobStopRequested(const char* question) {
  return StopRequested(JOB_STOP_COLUMN, JOB_STOP_ROW, question);
}

void ScreenUserPort::StatusCount(const char* text) { StatusText(STATUS_COUNT_COLUMN, text); }

void ScreenUserPort::StatusMessage(const char* text) { StatusText(STATUS_MESSAGE_COLUMN, text); }

}  // namespace velm
