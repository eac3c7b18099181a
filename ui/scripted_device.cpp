/*
 * Plays keys from two queues to code that reads the console, and records what it renders. The Push
 * methods fill the queues with key bytes, and FetchKeys hands over one key a call, typed-ahead
 * keys first; pauses sit among the scripted keys and move the test clock when reached.
 */
#include "ui/scripted_device.h"

namespace velm {

namespace {
// A pause in the script: a byte of seconds with these modifiers, which no key has.
constexpr uint8_t kPauseMark = 0xFF;

bool IsPause(const KeyByte& k) { return k.modifiers == kPauseMark; }

// The prefix and the code byte go in as a pair, which MoveOneKey takes out together.
void Push(KeyQueue& q, KeyCode k, uint8_t modifiers) {
  if (k >= key::SPECIAL) {
    q.push_back({keybyte::PREFIX, modifiers});
    q.push_back({static_cast<uint8_t>(k & 0xFF), modifiers});
  } else {
    q.push_back({static_cast<uint8_t>(k), modifiers});
  }
}

// Moves one whole key (a special key is two bytes) from `from` to `to`.
void MoveOneKey(KeyQueue& from, KeyQueue* to) {
  size_t n = from.front().byte == keybyte::PREFIX && from.size() > 1 ? 2 : 1;
  for (size_t i = 0; i < n; ++i) {
    to->push_back(from.front());
    from.pop_front();
  }
}
}  // namespace

void ScriptedDevice::PushKey(KeyCode k, uint8_t modifiers) { Push(script, k, modifiers); }
void ScriptedDevice::PushTypedAhead(KeyCode k, uint8_t modifiers) { Push(typedAhead, k, modifiers); }

void ScriptedDevice::PushKeys(std::initializer_list<KeyCode> keys) {
  for (KeyCode k : keys) PushKey(k);
}

void ScriptedDevice::PushText(const std::string& sjis) {
  for (char c : sjis) script.push_back({static_cast<uint8_t>(c), 0});
}

void ScriptedDevice::PushPause(int seconds) { script.push_back({static_cast<uint8_t>(seconds), kPauseMark}); }

void ScriptedDevice::Render(const ScreenGrid& grid, const CursorState& shownCursor) {
  ++renders;
  cursor = shownCursor;
  if (keepFrames) frames.push_back(grid);
}

bool ScriptedDevice::FetchKeys(int timeoutMs, KeyQueue* keys) {
  if (!typedAhead.empty()) {
    MoveOneKey(typedAhead, keys);
    return true;
  }
  if (timeoutMs == 0) return false;
  // With pauses of 5 and 3 seconds before a key, a wait with a limit returns false after adding 5,
  // the next after adding 3, and the third gets the key; a wait without limit adds 8 and gets it
  // at once.
  while (!script.empty() && IsPause(script.front())) {
    clock += script.front().byte;
    script.pop_front();
    if (timeoutMs > 0) return false;
  }
  if (script.empty()) throw KeyboardExhausted();
  MoveOneKey(script, keys);
  return true;
}

}  // namespace velm
