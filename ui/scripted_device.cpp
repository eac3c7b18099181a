#include "ui/scripted_device.h"

namespace velm {

void ScriptedDevice::PushKey(KeyCode k, uint8_t modifiers) {
  if (k >= 0x7F00) {
    script.push_back({keybyte::PREFIX, modifiers});
    script.push_back({static_cast<uint8_t>(k & 0xFF), modifiers});
  } else {
    script.push_back({static_cast<uint8_t>(k), modifiers});
  }
}

void ScriptedDevice::PushKeys(std::initializer_list<KeyCode> keys) {
  for (KeyCode k : keys) PushKey(k);
}

void ScriptedDevice::PushText(const std::string& sjis) {
  for (char c : sjis) script.push_back({static_cast<uint8_t>(c), 0});
}

void ScriptedDevice::Render(const ScreenGrid&, const CursorState&) { ++renders; }

bool ScriptedDevice::FetchKeys(int timeoutMs, KeyQueue* keys) {
  if (script.empty()) {
    if (timeoutMs == 0) return false;
    throw KeyboardExhausted();
  }
  // Hand over one whole key at a time, as a keyboard would deliver it.
  size_t n = script.front().byte == keybyte::PREFIX && script.size() > 1 ? 2 : 1;
  for (size_t i = 0; i < n; ++i) {
    keys->push_back(script.front());
    script.pop_front();
  }
  return true;
}

}  // namespace velm
