#pragma once
// The console device of the program: shows the grid in a UTF-8 terminal through ncursesw
// (which writes only what changed) and reads the terminal's key bytes itself.

#include <cstdio>
#include <string>
#include <termios.h>

#include "ui/console.h"
#include "ui/console/key_decoder.h"

struct screen;  // ncurses' screen

namespace velm::terminal {

// The terminal as the console's device.
class TerminalDevice : public ConsoleDevice {
 public:
  // inFd and out are the terminal; term is its type (nullptr: $TERM).
  TerminalDevice(int inFd, std::FILE* out, const char* term = nullptr);
  ~TerminalDevice() override;

  void Start() override;
  void End() override;
  void Render(const ScreenGrid& grid, const CursorState& cursor) override;
  bool FetchKeys(int timeoutMs, KeyQueue* keys) override;
  void Bell() override;
  int LockState() const override { return capsLock_ ? shift::CAPS : 0; }
  void KeepUnmappedCharacters(bool keep) override { options_.keepUnmapped = keep; }

  bool started() const { return started_; }  // between Start and End

 private:
  void CheckSize();
  void DrawAll();
  void DrawCells(const ScreenGrid& grid, int row, int col, int count);
  void DrawTooSmallNotice();
  void PlaceCursor(const CursorState& cursor);
  bool ReadInput(int timeoutMs);

  int inFd_;
  std::FILE* out_;
  std::string term_;
  struct screen* screen_ = nullptr;
  bool started_ = false;
  bool tooSmall_ = false;
  bool capsLock_ = false;
  bool haveDrawn_ = false;
  int cursorShape_ = -1;
  ScreenGrid shown_;  // what the terminal shows now
  ScreenGrid wanted_;  // the last grid handed to Render
  CursorState cursor_;
  std::string pending_;  // key bytes read but not yet decoded
  KeyDecoderOptions options_;
};

// What the program does before it ends on SIGHUP (the terminal closed) or SIGTERM: run
// once from the key wait, never inside the signal handler, with the terminal still set up;
// then the terminal is handed back and the signal ends the program.
void SetEndRequestHandler(void (*handler)());

// Hands the terminal back (attributes, cursor, alternate screen, modes) from a signal
// handler or an exit path; safe to call more than once.
void RestoreTerminalNow();

}  // namespace velm::terminal
