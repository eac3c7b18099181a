#pragma once
// A console device for tests: keys come from a script, and what would be shown is kept.

#include <ctime>
#include <string>
#include <vector>

#include "ui/console.h"

namespace velm {

// The device of the tests: scripted keys, every render counted (and kept when asked).
class ScriptedDevice : public ConsoleDevice {
 public:
  // Keys are typed while the program waits for one; typed-ahead keys are already waiting
  // (a poll sees them, and flush_keys throws them away).
  // A KeyCode as read_key returns it: special keys become 0xFF and their code byte.
  void PushKey(KeyCode k, uint8_t modifiers = 0);
  void PushTypedAhead(KeyCode k, uint8_t modifiers = 0);  // a key already waiting
  void PushKeys(std::initializer_list<KeyCode> keys);     // PushKey of each
  // Shift-JIS bytes as typed.
  void PushText(const std::string& sjis);
  // A pause in the typing: `clock` moves on by `seconds`, and a wait with a time limit
  // that reaches the pause ends without a key (a wait without limit goes on to the next).
  void PushPause(int seconds);

  void Render(const ScreenGrid& grid, const CursorState& cursor) override;
  // Hands over one key: a typed-ahead one first; a scripted one only to a wait. Throws
  // KeyboardExhausted when asked to wait without any.
  bool FetchKeys(int timeoutMs, KeyQueue* keys) override;
  void Bell() override { ++bells; }
  int LockState() const override { return lockState; }

  KeyQueue script;
  KeyQueue typedAhead;
  int bells = 0;
  int renders = 0;
  std::vector<ScreenGrid> frames;  // the grid at every render, when keepFrames is set
  CursorState cursor;              // the cursor of the last render
  bool keepFrames = false;
  int lockState = 0;
  time_t clock = 0;  // the moment of the tests' clock (ScreenTest shows it), moved by pauses
};

// Answers every question with Enter and shows nothing: for benchmarks and fuzzing, where
// whatever box comes up must be passed.
class EnterDevice : public ConsoleDevice {
 public:
  void Render(const ScreenGrid&, const CursorState&) override {}
  bool FetchKeys(int timeoutMs, KeyQueue* keys) override {
    if (timeoutMs == 0) return false;
    keys->push_back({key::RETURN, 0});
    return true;
  }
};

}  // namespace velm
