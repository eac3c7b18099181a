/*
 * Runs a settings screen as a loop: refresh, draw every field and its mark, take a key, run its
 * entry in the key table. form_keys builds that table with the walking keys left without handlers,
 * and CompleteWalk gives them handlers bound to the running form, so the help list and the
 * behaviour come from one table. Fields read and write their values through their own functions,
 * and the loop ends when a handler's step says LEAVE.
 */
#include "ui/settings_form.h"

#include <algorithm>
#include <cstdio>

#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "ui/screen_lines.h"
#include "core/user_port.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {
// In Shift-JIS the half-width kana ﾀ, which shares the Q key on a JIS keyboard, so leaving also
// works in kana mode.
constexpr KeyCode KANA_Q = 0xC0;
}

// SHIFT goes before wrap. Adding count - 1 steps back without a negative remainder: at 0 of 5, UP
// gives (0 + 4) % 5 = 4. The result tells that the key was UP or DOWN, even when the place did not
// change; count must be at least 1.
bool form_move(int* current, int count, KeyCode k, bool shiftHeld, bool wrap) {
  if (k != key::UP && k != key::DOWN) return false;
  if (shiftHeld) {
    *current = k == key::UP ? 0 : count - 1;
  } else if (wrap) {
    *current = (*current + (k == key::UP ? count - 1 : 1)) % count;
  } else {
    *current = k == key::UP ? (*current > 0 ? *current - 1 : 0) : (*current < count - 1 ? *current + 1 : count - 1);
  }
  return true;
}

void form_mark(const FormPlace& place, bool current) {
  paint_rect(place.column, place.row, place.width, 1, current ? attr::CURRENT : attr::NORMAL);
}

void form_choices(int column, int row, int width, int step, int count, int value, const char* const* words) {
  for (int k = 0; k < count; ++k) {
    const int cell = column + k * step;
    if (words) put_text_at(cell + 1, row, words[k]);
    paint_rect(cell, row, width, 1, k == value ? attr::GREEN_REVERSE : attr::NORMAL);
  }
}

bool form_step_choice(int16_t* value, int count, KeyCode k) {
  if (k == key::LEFT) {
    if (*value > 0) --*value;
    return true;
  }
  if (k == key::RIGHT) {
    if (*value < count - 1) ++*value;
    return true;
  }
  return false;
}

bool form_leave_key(KeyCode k) { return k == key::ESC || k == key::F1 || k == 'Q' || k == 'q' || k == KANA_Q; }

// Returns -1 to stay in the form, otherwise the value to leave with. A failed save stays and sets
// *saveFailed, which the caller keeps between calls; leaving later without saving then runs reload
// even when reloadOnDiscard is false.
int form_ask_leave(int row, bool* saveFailed, const std::function<int()>& save, const std::function<int()>& reload,
                   bool reloadOnDiscard) {
  int answer = ask_exit_save_at_row(row);
  if (answer == ANSWER_ESC) return -1;
  if (answer == ANSWER_SAVE_AND_LEAVE) {
    if (save() == 0) return 0;
    *saveFailed = true;
    return -1;
  }
  return *saveFailed || reloadOnDiscard ? reload() : 0;
}

KeyTable form_keys(const char* title, bool withChoices, bool withEntry, std::function<KeyStep()> leave,
                   std::vector<KeyEntry> extra) {
  KeyTable t{title, {}};
  t.entries.push_back({{key::UP, key::DOWN}, nullptr, "項目を移ります(Shift で最初/最後の項目へ)。"_sj, nullptr});
  if (withChoices)
    t.entries.push_back({{key::LEFT, key::RIGHT}, nullptr, "選択肢を選びます。"_sj, nullptr});
  if (withEntry)
    t.entries.push_back({{key::RETURN}, nullptr, "数値や文字を入力します(Enter で決定、Esc で取り消し)。"_sj, nullptr});
  t.entries.insert(t.entries.end(), extra.begin(), extra.end());
  t.entries.push_back({{key::F1, key::ESC, 'Q', 'q', KANA_Q}, 0, " 終了"_sj,
                       "終わります: S で保存して、Q で保存せずに終わります。"_sj, std::move(leave)});
  add_help_entry(t);
  return t;
}

namespace {

void ShowField(const FormField& f) {
  if (f.show) {
    f.show();
    return;
  }
  char text[160];
  switch (f.kind) {
    case FieldKind::CHOICE:
      form_choices(f.column, f.row, f.cellWidth, f.cellWidth, f.count, f.get(), f.words);
      break;
    case FieldKind::NUMBER:
      std::snprintf(text, sizeof text, "%*d", f.digits, static_cast<int>(f.get()));
      put_text_at(f.column, f.row, text);
      break;
    case FieldKind::TEXT:
      if (!f.text) break;
      // The opening bracket and blank take two columns, so starting at column - 2 puts the text
      // itself at f.column, where text_field edits it.
      std::snprintf(text, sizeof text, "[ %-*s ]", f.digits, f.text().c_str());
      put_text_at(f.column - 2, f.row, text);
      break;
  }
}

// RETURN on a field: true when a value was taken.
bool EnterField(const FormField& f) {
  if (f.enter) return f.enter();
  if (f.kind == FieldKind::NUMBER && f.set) {
    NumberField n{f.minimum, f.maximum, f.get(), f.defaultValue, static_cast<int16_t>(f.digits)};
    if (number_field(f.column, f.row, n) != key::RETURN) return false;
    f.set(n.value);
    return true;
  }
  if (f.kind == FieldKind::TEXT && f.setText) {
    std::string text = f.text();
    if (text_field(f.column, f.row, f.digits, text, INSERT_MODE) != key::RETURN) return false;
    f.setText(text);
    return true;
  }
  return false;
}

// LEFT and RIGHT on a choice field: true when k was one of them.
bool StepField(const FormField& f, KeyCode k) {
  if (f.kind != FieldKind::CHOICE || !f.set) return false;
  int16_t value = static_cast<int16_t>(f.get());
  if (!form_step_choice(&value, f.count, k)) return false;
  f.set(value);
  return true;
}

// Lists the same cases as EnterField handles and must change with it, since it enables the RETURN
// entry.
bool Enterable(const FormField& f) {
  return f.enter || (f.kind == FieldKind::NUMBER && f.set) || (f.kind == FieldKind::TEXT && f.setText);
}

// Gives the walk's entries of the form's table (UP/DOWN, LEFT/RIGHT on a choice, RETURN
// on a number or text) their handlers, so that the loop runs every key through the
// table that HELP lists. `pressed` is the key being looked up.
void CompleteWalk(KeyTable& keys, Form& form, int& current, const KeyCode& pressed) {
  const int count = static_cast<int>(form.fields.size());
  for (KeyEntry& e : keys.entries) {
    // An entry that brings its own handler keeps it, so a form can replace a walking key.
    if (e.run) continue;
    const auto has = [&e](KeyCode k) { return std::find(e.keys.begin(), e.keys.end(), k) != e.keys.end(); };
    if (has(key::UP)) {
      e.run = [&form, &current, &pressed, count] {
        form_move(&current, count, pressed, shift_pressed(shift::SHIFT), form.wrap);
        return Stay();
      };
    } else if (has(key::LEFT)) {
      e.run = [&form, &current, &pressed] {
        StepField(form.fields[current], pressed);
        return Stay();
      };
      e.enabled = [&form, &current] { return form.fields[current].kind == FieldKind::CHOICE; };
    } else if (has(key::RETURN)) {
      e.run = [&form, &current, count] {
        // Moves on only when a value was taken, and from the last field to the first whatever
        // form.wrap says.
        if (EnterField(form.fields[current]) && form.advance) current = (current + 1) % count;
        return Stay();
      };
      e.enabled = [&form, &current] { return Enterable(form.fields[current]); };
    }
  }
}

}  // namespace

int run_form(Form& form) {
  int first = 0;
  // With form.current set, the place lives with the caller and survives into the next run.
  int& current = form.current ? *form.current : first;
  const int count = static_cast<int>(form.fields.size());
  if (current < 0 || current >= count) current = 0;
  KeyCode k = 0;
  // A copy, because the handlers hold references to k and current, and locals end with this call;
  // in form.keys they would dangle. k is declared first and filled before each lookup, as the
  // handlers read it.
  KeyTable keys = form.keys;
  CompleteWalk(keys, form, current, k);
  for (;;) {
    if (form.refresh) form.refresh();
    for (int i = 0; i < count; ++i) {
      const FormField& f = form.fields[i];
      ShowField(f);
      if (f.label.width > 0) form_mark(f.label, i == current);
    }
    k = form.select ? form.select(&current) : read_key(0);
    KeyStep step;
    if (!run_key_entry(keys, k, &step)) continue;
    if (step.outcome == KeyOutcome::LEAVE) return step.value;
    if (step.outcome == KeyOutcome::ALL && form.drawScreen) form.drawScreen();
  }
}

}  // namespace velm
