#pragma once
// The settings screens: each is a table of fields (choices, numbers, texts, with their
// places and limits) run by one form loop, and the pieces that loop is made of: the walk
// over the fields, the marking of the current field's label, choice cells, choice
// stepping and the leave question.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/key_table.h"

#include "ui/console.h"

namespace velm {

// The label cell of a field, painted while the field is the current one.
struct FormPlace {
  int column, row, width;
};

// UP and DOWN (with SHIFT to the first and last field), wrapping around or stopping at
// the ends. Returns whether k was one of them.
bool form_move(int* current, int count, KeyCode k, bool shiftHeld, bool wrap = true);
// The place painted as the current field (attr::CURRENT), or plain again.
void form_mark(const FormPlace& place, bool current);
// `count` cells of `width` columns from `column`, one every `step` columns; word k (when
// words are given) one column into cell k; cell `value` in the chosen colour.
void form_choices(int column, int row, int width, int step, int count, int value,
                  const char* const* words = nullptr);
// LEFT and RIGHT on a choice within 0..count-1. Returns whether k was one of them.
bool form_step_choice(int16_t* value, int count, KeyCode k);

// The keys of a settings screen: the field walk, LEFT/RIGHT on choices (withChoices),
// RETURN on a number or text (withEntry), `extra` entries, the leave keys (running
// `leave`) and HELP. The walk entries (and an extra entry of RETURN without a handler)
// get their handlers from run_form.
KeyTable form_keys(const char* title, bool withChoices, bool withEntry, std::function<KeyStep()> leave,
                   std::vector<KeyEntry> extra = {});

// What a field holds: one of its choices, a number, or a text.
enum class FieldKind { CHOICE, NUMBER, TEXT };

// One field of a form. A choice is `count` cells of `cellWidth` columns from `column`,
// one after another, word k (when `words` are given) one column into cell k. A number is
// printed right-aligned in `digits` columns at `column` and entered there within
// `minimum`..`maximum`. A text is shown as "[ TEXT ]" with its first character at
// `column` and entered in `digits` columns. `show` and `enter` replace the drawing and
// the entry of the value where a field needs its own.
struct FormField {
  FieldKind kind = FieldKind::NUMBER;
  FormPlace label{0, 0, 0};  // painted while the field is current (width 0: not marked)
  int column = 0, row = 0;
  int count = 0, cellWidth = 0;
  const char* const* words = nullptr;
  int32_t minimum = 0, maximum = 0, defaultValue = 0;
  int digits = 0;
  std::function<int32_t()> get;                    // a choice's or number's value
  std::function<void(int32_t)> set;                // and its change
  std::function<std::string()> text;               // a text's value
  std::function<void(const std::string&)> setText; // and its change
  std::function<void()> show;                      // draws the value instead of the form
  std::function<bool()> enter;  // true when a value was taken
};

// A settings screen: its fields, its keys and how its loop goes.
struct Form {
  std::vector<FormField> fields;
  KeyTable keys;
  int* current = nullptr;  // the current field, kept by the screen (else from the first)
  bool wrap = true;        // UP on the first field goes to the last, DOWN on the last to the first
  bool advance = false;    // a value taken moves on to the next field
  // Drawn before the values on each turn: what depends on several fields.
  std::function<void()> refresh;
  // The whole screen, for an entry that asks to redraw all.
  std::function<void()> drawScreen;
  // When set, reads the next key and moves over the fields itself (a menu window with
  // its bar); the form loop then only enters values and runs the table.
  std::function<KeyCode(int* current)> select;
};

// Draws the values and the current field's mark, reads a key and runs its entry of the
// form's table, whose walk entries (the field walk, LEFT/RIGHT on a choice, RETURN on a
// number or text) it gives their handlers. Returns the value of the entry that leaves.
int run_form(Form& form);

// ESC, f･1 and Q (also its kana key) leave a settings screen.
bool form_leave_key(KeyCode k);
// The leave question at `row`. S: `save` runs; 0 leaves, a failure stays and is
// remembered in *saveFailed. Q: leaves with 0, or, when a save failed before (or always
// with reloadOnDiscard), with the status of `reload` (reading the settings file again).
// Returns -1 to stay, else the screen's result.
int form_ask_leave(int row, bool* saveFailed, const std::function<int()>& save, const std::function<int()>& reload,
                   bool reloadOnDiscard = false);

}  // namespace velm
