#pragma once
// How the files and the engines reach the user without a screen of their own: an error,
// a question, the wait notice, a notice that waits for a key, the keyboard polled for the
// abort key, the file memo, the alarm, and the lines of a report. velm answers through its
// boxes and windows (ui/screen_user_port.h); with no port set, the quiet port answers:
// errors go to standard output, every question gets its ESC answer and nothing is shown.
#include <string>

#include "core/error_reporter.h"

namespace velm {

// The questions, each with its buttons. The answers are the codes the boxes return.
enum class Question {
  YesNo,              // 1 yes, 0 no; ESC 27
  YesNoSettings,      // 1 yes, 0 no, 4 settings; ESC 0
  ContinueStop,       // 5 continue, 6 stop; ESC 6
  IgnoreCancel,       // 2 ignore, 3 cancel; ESC 3
  RetryIgnoreCancel,  // 1 retry, 2 ignore, 3 cancel; ESC 3
  RestoreKeepDiscard, // 1 restore, 2 keep for later, 3 throw away; ESC 2
};

// The codes of the answers, by button: one number may stand for a button of each question.
enum Answer : int {
  ANSWER_NO = 0,
  ANSWER_DISCARD_AND_LEAVE = 0,
  ANSWER_YES = 1,
  ANSWER_SAVE_AND_LEAVE = 1,
  ANSWER_RETRY = 1,
  ANSWER_RESTORE = 1,
  ANSWER_IGNORE = 2,
  ANSWER_KEEP = 2,      // keep for later
  ANSWER_CANCEL = 3,
  ANSWER_DISCARD = 3,   // throw away
  ANSWER_SETTINGS = 4,
  ANSWER_CONTINUE = 5,
  ANSWER_STOP = 6,
  ANSWER_ESC = 27,      // ESC on a yes-or-no question
};

// The key that stops a long run, as ReadWaitingKey gives it (ESC).
constexpr int ABORT_KEY = 27;

// Keys held down, for Held.
enum HeldKey : unsigned { HELD_SHIFT = 1, HELD_CTRL = 2, HELD_GRPH = 4, HELD_CAPS = 8 };

// The user as the files and the engines reach them; the program's port shows boxes.
class UserPort : public ErrorReporter {
 public:
  // The error box (Report, from ErrorReporter), and a question in a box at `row`.
  virtual int Ask(Question question, int row, const char* line1, const char* line2) = 0;
  // A message that is not an error, in the error box's place in the notice colours.
  virtual void Inform(const char* line1, const char* line2) = 0;
  // The out-of-memory notice.
  virtual void MemoryShort() = 0;
  // A notice of two lines at row 10 that stays until a key is pressed.
  virtual void Notice(const char* line1, const char* line2) = 0;
  // The wait notice ("please wait") in the middle of the screen, shown and taken away.
  // With `onlyIfLong` it reaches the terminal only once the job has lasted 100 ms (the
  // keyboard polls of the job bring it), so that a quick job sends no box at all.
  virtual void ShowWait(bool onlyIfLong = false) = 0;
  virtual void HideWait() = 0;  // the wait notice taken away
  // A key typed and not yet read (0 when none), without waiting; KeyWaiting only looks.
  virtual bool KeyWaiting() = 0;
  virtual int ReadWaitingKey() = 0;  // the key waiting, read; 0 when none
  // During a long job: a key waiting is read, and ESC asks `question` at (column, row)
  // ("処理を中止します。" when nullptr); true when the user says yes. False at once when
  // no key waits.
  virtual bool StopRequested(int column, int row, const char* question = nullptr) = 0;
  // Keeps the clock of the title bar going during a long job.
  virtual void Tick() = 0;
  // Waits for a key and leaves it to be read (the clock goes on meanwhile).
  virtual void AwaitKey() = 0;
  // Throws away the keys typed ahead.
  virtual void FlushKeys() = 0;
  // Whether all of `keys` (HeldKey bits) are held down now.
  virtual bool Held(unsigned keys) = 0;
  // The file memo of a save, edited in its window; Enter ends it.
  virtual void EditFileMemo(std::string& memo) = 0;
  // The alarm: a beep and `text` on the bottom row.
  virtual void Alarm(const char* text) = 0;
  // A report's text at (column, row), or after the last text when column is negative,
  // and `count` rows cleared from `row`.
  virtual void ShowText(int column, int row, const char* text) = 0;
  virtual void ClearRows(int row, int count) = 0;  // `count` rows cleared from `row`
  // The status row (22) of a job: kept as it is, filled in the status colours with
  // `text` at column 2, given status text at a column, and put back as it was kept.
  virtual void KeepStatusRow() = 0;
  virtual void StatusLine(const char* text) = 0;  // the row filled, `text` at column 2
  virtual void StatusText(int column, const char* text) = 0;  // `text` at `column`
  virtual void EndStatus() = 0;  // the row put back as it was kept
  // The settings the screen and the input method follow, after each load and save of
  // the settings file.
  virtual void TakeScreenSettings(int crtMode, bool quietScreen, int kanaKanjiControl) = 0;
  // The progress line of a long job (an import's line count), where the screen shows a
  // job's progress.
  virtual void Progress(const char* text) = 0;
  // During a long job: as StopRequested, with the question where the screen asks a job's.
  virtual bool JobStopRequested(const char* question = nullptr) = 0;
  // The places of a print job are the port's. The job's running count ("[   12]") on the
  // status row, after the text of its status line:
  virtual void StatusCount(const char* text) = 0;
  // A message at the start of the status row, over what the row shows (not filled):
  virtual void StatusMessage(const char* text) = 0;
};

// The answers of a program without a screen: errors, notices and the alarm on standard
// output, every question its ESC answer, no key ever waiting, nothing shown.
class QuietUserPort : public UserPort {
 public:
  void Report(const char* line1, const char* line2) override;
  int Ask(Question question, int row, const char* line1, const char* line2) override;
  void Inform(const char* line1, const char* line2) override;
  void MemoryShort() override;
  void Notice(const char*, const char*) override {}
  void ShowWait(bool) override {}
  void HideWait() override {}
  bool KeyWaiting() override { return false; }
  int ReadWaitingKey() override { return 0; }
  bool StopRequested(int, int, const char*) override { return false; }
  void Tick() override {}
  void AwaitKey() override {}
  void FlushKeys() override {}
  bool Held(unsigned) override { return false; }
  void EditFileMemo(std::string&) override {}
  void Alarm(const char* text) override;
  void ShowText(int, int, const char*) override {}
  void ClearRows(int, int) override {}
  void KeepStatusRow() override {}
  void StatusLine(const char*) override {}
  void StatusText(int, const char*) override {}
  void EndStatus() override {}
  void TakeScreenSettings(int, bool, int) override {}
  void Progress(const char*) override {}
  bool JobStopRequested(const char*) override { return false; }
  void StatusCount(const char*) override {}
  void StatusMessage(const char*) override {}
};

// The port in force; SetUserPort(nullptr) puts the quiet port back. Setting a port also
// makes it the error reporter (a reporter set afterwards takes over the errors only).
UserPort& User();
void SetUserPort(UserPort* port);  // `port` in force from now on (nullptr: the quiet port)

}  // namespace velm
