#pragma once
// The program's answer to the files and the engines: the error box, the question boxes,
// the wait box, the file-memo window, the bottom-row alarm and the report on the grid.
#include <cstdint>

#include "core/user_port.h"

namespace velm {

// The user port of the program, through the screen's boxes and rows.
class ScreenUserPort : public UserPort {
 public:
  void Report(const char* line1, const char* line2) override;
  int Ask(Question question, int row, const char* line1, const char* line2) override;
  void Inform(const char* line1, const char* line2) override;
  void MemoryShort() override;
  void Notice(const char* line1, const char* line2) override;
  void ShowWait(bool onlyIfLong) override;
  void HideWait() override;
  bool KeyWaiting() override;
  int ReadWaitingKey() override;
  bool StopRequested(int column, int row, const char* question) override;
  void Tick() override;
  void AwaitKey() override;
  void FlushKeys() override;
  bool Held(unsigned keys) override;
  void EditFileMemo(std::string& memo) override;
  void Alarm(const char* text) override;
  void ShowText(int column, int row, const char* text) override;
  void ClearRows(int row, int count) override;
  void KeepStatusRow() override;
  void StatusLine(const char* text) override;
  void StatusText(int column, const char* text) override;
  void EndStatus() override;
  void TakeScreenSettings(int crtMode, bool quietScreen, int kanaKanjiControl) override;
  // At column 2 of the status row.
  void Progress(const char* text) override;
  // The question at column 20, row 12.
  bool JobStopRequested(const char* question) override;
  void StatusCount(const char* text) override;
  void StatusMessage(const char* text) override;

 private:
  // A wait box not yet sent to the terminal, and since when (ms of the monotonic clock).
  bool waitPending_ = false;
  int64_t waitSinceMs_ = 0;
  void SendLongWait();
};

}  // namespace velm
