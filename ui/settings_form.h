#pragma once
// The pieces every settings screen is made of, so that each screen is its table of fields
// and places: the walk over the fields, the marking of the current field's label, choice
// cells, choice stepping and the leave question.

#include <cstdint>
#include <functional>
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
void form_mark(const FormPlace& place, bool current);
// `count` cells of `width` columns from `column`, one every `step` columns; word k (when
// words are given) one column into cell k; cell `value` in the chosen colour.
void form_choices(int column, int row, int width, int step, int count, int value,
                  const char* const* words = nullptr);
// LEFT and RIGHT on a choice within 0..count-1. Returns whether k was one of them.
bool form_step_choice(int16_t* value, int count, KeyCode k);

// The keys of a settings screen as HELP shows them: the field walk, LEFT/RIGHT on choices
// (withChoices), RETURN on a number or text (withEntry), the leave keys, `extra` entries.
KeyTable form_keys(const char* title, bool withChoices, bool withEntry, std::vector<KeyEntry> extra = {});
// HELP on a settings screen: the panel of `keys`; true when k was HELP.
bool form_help_key(KeyCode k, const KeyTable& keys);

// ESC, f･1 and Q (also its kana key) leave a settings screen.
bool form_leave_key(KeyCode k);
// The leave question at `row`. S: `save` runs; 0 leaves, a failure stays and is
// remembered in *saveFailed. Q: leaves with 0, or, when a save failed before (or always
// with reloadOnDiscard), with the status of `reload` (reading the settings file again).
// Returns -1 to stay, else the screen's result.
int form_ask_leave(int row, bool* saveFailed, const std::function<int()>& save, const std::function<int()>& reload,
                   bool reloadOnDiscard = false);

}  // namespace velm
