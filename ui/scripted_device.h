#pragma once
// A console device for tests: keys come from a script, and what would be shown is kept.

#include <string>
#include <vector>

#include "ui/console.h"

namespace velm {

class ScriptedDevice : public ConsoleDevice {
 public:
  // A KeyCode as read_key returns it: special keys become 0xFF and their code byte.
  void PushKey(KeyCode k, uint8_t modifiers = 0);
  void PushKeys(std::initializer_list<KeyCode> keys);
  // Shift-JIS bytes as typed.
  void PushText(const std::string& sjis);

  void Render(const ScreenGrid& grid, const CursorState& cursor) override;
  // Hands over the scripted keys; throws KeyboardExhausted when asked to wait without any.
  bool FetchKeys(int timeoutMs, KeyQueue* keys) override;
  void Bell() override { ++bells; }
  int LockState() const override { return lockState; }

  KeyQueue script;
  int bells = 0;
  int renders = 0;
  int lockState = 0;
};

}  // namespace velm
