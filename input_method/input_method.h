#pragma once
// Control of the Japanese input method around free-text fields. A terminal has no input
// method the program could detect or switch (kind 0): the calls keep their places and the
// kana-kanji setting, and only record the state the program asks for.

namespace velm {

struct FepState {
  int kind = 0;             // 0: none recognised
  bool detected = false;
  int initialState = 0;     // the state found at start-up, put back at the end
  int kanaKanjiControl = 0; // 0 "する": switch on around text fields; 1 "しない"
  bool on = false;          // the state the program last asked for
  int onRequests = 0;       // how often the input method was switched on
};
FepState& fep_state();
void fep_reset();

int fep_start();
void fep_end();
void fep_on();
void fep_off();
// Copied from the settings at every load and save of the settings file.
void SetKanaKanjiControl(int value);

}  // namespace velm
