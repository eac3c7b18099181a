#include "ui/settings_form.h"

#include "ui/dialog.h"
#include "ui/screen_lines.h"
#include "core/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {
constexpr KeyCode KANA_Q = 0xC0;
}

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

int form_ask_leave(int row, bool* saveFailed, const std::function<int()>& save, const std::function<int()>& reload,
                   bool reloadOnDiscard) {
  int answer = ask_exit_save_at_row(row);
  if (answer == key::ESC) return -1;
  if (answer == 1) {
    if (save() == 0) return 0;
    *saveFailed = true;
    return -1;
  }
  return *saveFailed || reloadOnDiscard ? reload() : 0;
}

KeyTable form_keys(const char* title, bool withChoices, bool withEntry, std::vector<KeyEntry> extra) {
  KeyTable t{title, {}};
  t.entries.push_back({{key::UP, key::DOWN}, NO_SLOT, nullptr, "項目を移ります(Shift で最初/最後の項目へ)。"_sj, nullptr});
  if (withChoices)
    t.entries.push_back({{key::LEFT, key::RIGHT}, NO_SLOT, nullptr, "選択肢を選びます。"_sj, nullptr});
  if (withEntry)
    t.entries.push_back({{key::RETURN}, NO_SLOT, nullptr, "数値や文字を入力します(Enter で決定、Esc で取り消し)。"_sj, nullptr});
  t.entries.insert(t.entries.end(), extra.begin(), extra.end());
  t.entries.push_back({{key::F1, key::ESC, 'Q'}, 0, " 終了"_sj,
                       "終わります: S で保存して、Q で保存せずに終わります。"_sj, nullptr});
  add_help_entry(t);
  return t;
}

bool form_help_key(KeyCode k, const KeyTable& keys) {
  if (k != key::HELP) return false;
  show_key_help(keys);
  return true;
}

}  // namespace velm
