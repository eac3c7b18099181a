/*
 * Keeps one record of what the program asks of the input method and switches nothing real: fep_on
 * changes it under KANA_KANJI_SWITCHED, while fep_off clears the flag whatever the setting says.
 */
#include "input_method/input_method.h"

namespace velm {
namespace {
FepState g_fep;
}

FepState& fep_state() { return g_fep; }
void fep_reset() { g_fep = FepState{}; }

int fep_start() {
  if (!g_fep.detected) {
    g_fep.kind = FEP_NONE;  // a terminal's input method cannot be detected from here
    g_fep.detected = true;
  }
  g_fep.initialState = 0;
  g_fep.on = false;
  return g_fep.kind;
}

void fep_end() { g_fep.on = g_fep.initialState != 0; }

void fep_on() {
  if (g_fep.kanaKanjiControl != KANA_KANJI_SWITCHED) return;
  g_fep.on = true;
  ++g_fep.onRequests;
}

void fep_off() { g_fep.on = false; }

void SetKanaKanjiControl(int value) { g_fep.kanaKanjiControl = value; }

}  // namespace velm
