#pragma once
// Control of the Japanese input method around free-text fields. A terminal has no input
// method the program could detect or switch (kind 0): the calls keep their places and the
// kana-kanji setting, and only record the state the program asks for.

namespace velm {

// The kinds of input method recognised: none, on a terminal.
constexpr int FEP_NONE = 0;
// The settings' kana-kanji control: "する" switches the input method on around text
// fields, "しない" leaves it alone.
constexpr int KANA_KANJI_SWITCHED = 0, KANA_KANJI_LEFT_ALONE = 1;

// What the program knows of the input method and last asked of it.
struct FepState {
  int kind = FEP_NONE;      // the kind recognised
  bool detected = false;
  int initialState = 0;     // the state found at start-up, put back at the end
  int kanaKanjiControl = KANA_KANJI_SWITCHED;
  bool on = false;          // the state the program last asked for
  int onRequests = 0;       // how often the input method was switched on
};
FepState& fep_state();  // the one state of the run
void fep_reset();       // the state of a fresh start (tests)

// Looks for the input method at start-up and notes its state; returns its kind.
int fep_start();
// Puts back the state found at start-up.
void fep_end();
// Switches the input method on for a text field, unless the settings say to leave it.
void fep_on();
// Switches it off after a text field.
void fep_off();
// Copied from the settings at every load and save of the settings file.
void SetKanaKanjiControl(int value);

}  // namespace velm
