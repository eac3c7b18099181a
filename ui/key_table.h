#pragma once
// A screen's keys as one table: each entry names its keys, its place and label on the
// command bars, a short description for the HELP panel and what it does. The screen's
// loop looks a key up here, runs the entry, and redraws as the entry's step says; the
// command bars and the HELP panel are drawn from the same table.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/console.h"

namespace velm {

// What the loop does after an entry ran: nothing more, redraw the rows, redraw all,
// leave with a value; on a list also move the cursor as a movement key does (after
// drawing the cursor's row again) or put an entry on screen as JUMP does.
enum class KeyOutcome { STAY, ROWS, ALL, LEAVE, MOVE, PLACE };
// An outcome and its value.
struct KeyStep {
  KeyOutcome outcome = KeyOutcome::STAY;
  int value = 0;  // the screen's result (LEAVE), the key (MOVE), the entry (PLACE)
};
// The steps by outcome.
inline KeyStep Stay() { return {KeyOutcome::STAY, 0}; }
inline KeyStep RedrawRows() { return {KeyOutcome::ROWS, 0}; }
inline KeyStep RedrawAll() { return {KeyOutcome::ALL, 0}; }
inline KeyStep Leave(int value) { return {KeyOutcome::LEAVE, value}; }  // with the screen's result
inline KeyStep Move(KeyCode k) { return {KeyOutcome::MOVE, static_cast<int>(k)}; }  // as key k moves
inline KeyStep Place(int position) { return {KeyOutcome::PLACE, position}; }  // entry `position` shown
inline KeyStep RedrawCursorRow() { return {KeyOutcome::MOVE, 0}; }  // no key: the row only

// An entry's action from a handler that returns nothing: the handler runs, then the loop
// goes on as `after` says (by default it stays).
inline std::function<KeyStep()> Then(std::function<void()> handler, KeyStep after = Stay()) {
  return [handler = std::move(handler), after] {
    handler();
    return after;
  };
}

// Command-bar slots: f･1 to f･10 on row 23 (0 to 9), vf･1 to vf･5 on row 24 (10 to 14).
constexpr int NO_SLOT = -1;  // on no bar
constexpr int VF_SLOT = 10;  // vf･1's slot; vf･n is VF_SLOT + n - 1

// The command-bar slot a key stands for: f･1 to f･10 for F1 to F10, NO_SLOT for any other.
constexpr int slot_of_key(KeyCode k) {
  return k >= FKey(1) && k <= FKey(10) ? static_cast<int>(k - FKey(1)) : NO_SLOT;
}

// One entry of a table: its keys, bar slot and label, HELP text and action.
struct KeyEntry {
  // The slot follows from the first key (F1 to F10 their f･ slot, any other key none).
  KeyEntry(std::vector<KeyCode> keys_, const char* label_, const char* help_, std::function<KeyStep()> run_,
           std::function<bool()> enabled_ = {})
      : keys(std::move(keys_)), slot(keys.empty() ? NO_SLOT : slot_of_key(keys.front())), label(label_),
        help(help_), run(std::move(run_)), enabled(std::move(enabled_)) {}
  // An entry whose slot is not its first key's (a vf･ slot, or a key shown elsewhere).
  KeyEntry(std::vector<KeyCode> keys_, int slot_, const char* label_, const char* help_,
           std::function<KeyStep()> run_, std::function<bool()> enabled_ = {})
      : keys(std::move(keys_)), slot(slot_), label(label_), help(help_), run(std::move(run_)),
        enabled(std::move(enabled_)) {}
  std::vector<KeyCode> keys;  // the first is the one the bar's slot stands for
  int slot = NO_SLOT;
  const char* label = nullptr;  // the command-bar label (Shift-JIS)
  const char* help = nullptr;   // what the key does (Shift-JIS), for HELP
  std::function<KeyStep()> run;  // what the key does, and how the loop goes on
  // When set and false, the key does nothing (HELP still lists it, with its help text
  // saying when it works).
  std::function<bool()> enabled;
  // Taken by the place but with nothing a user sees (a key that only ends a menu for its
  // caller to ignore): HELP leaves it out.
  bool quiet = false;
};

// A place's keys and its name.
struct KeyTable {
  KeyTable() = default;  // no title, no keys
  // A table of `title` with its entries.
  KeyTable(const char* title_, std::vector<KeyEntry> entries_ = {}) : title(title_), entries(std::move(entries_)) {}
  const char* title = "";  // the screen's name on the HELP panel (Shift-JIS)
  std::vector<KeyEntry> entries;
  // Lines after the keys: what the place's fields mean, each a field's name (in the keys'
  // column) and its meaning (Shift-JIS).
  std::vector<std::pair<const char*, const char*>> notes;
};

// vf･1 to vf･5 (F11, F12, Alt+F3 to Alt+F5) as the five entries of row 24, each doing
// what f･6 to f･10 do in `table` (nothing, and no line on HELP, where that has no entry).
void add_vf_entries(KeyTable& table);
// HELP (Alt+F1) as an entry that opens the panel of the table it is run from (`table`,
// or a copy of it).
void add_help_entry(KeyTable& table);

// What a menu's keys do, for `Window::help`: each entry's digit or letter (the text
// before its ":", or its place from 1) with `helps[i]` (or the entry's text), and the
// leave keys (Esc, Q, F1) with `leaveHelp`. The menu's loop takes only the keys its masks
// allow and names each with the description found here.
KeyTable menu_keys(const char* title, const char* const* entries, int count, const char* leaveHelp,
                   const char* const* helps = nullptr);

// The entry a key runs, or nullptr.
const KeyEntry* find_key_entry(const KeyTable& table, KeyCode k);
// Runs the entry of `k`: false when the table has none (or it is disabled), else true
// with *step set.
bool run_key_entry(const KeyTable& table, KeyCode k, KeyStep* step);

// The labels of slots 0 to 9 (`labels`) and of the vf･ slots (`vfLabels`) as the table
// gives them; a slot without an entry is "".
void key_table_labels(const KeyTable& table, const char* labels[10], const char* vfLabels[5]);
// Row 23 (and row 24 when any vf･ slot is used) drawn from the table.
void key_table_bars(const KeyTable& table, TextAttribute a, TextAttribute vfA);

// A key as the terminal's keyboard names it: "F6", "Shift+F7", "Ctrl+F2", "Alt+F3",
// "PageDown", "Enter", "Q" ... (UTF-8-free ASCII).
std::string key_name(KeyCode k);

// The HELP panel over the screen: every entry's keys, label and description (entries of
// one description share a line), then the table's notes, scrolled with the cursor keys
// and PageUp/PageDown; ESC (or HELP, Enter) closes it and the screen is put back as it
// was.
void show_key_help(const KeyTable& table);

// The panel's lines as text: the keys, the label and the description of each line.
struct KeyHelpLine {
  std::string keys, label, text;
};
std::vector<KeyHelpLine> key_help_lines(const KeyTable& table);  // the panel's lines, in order

// The table whose entry runs now (innermost), or nullptr: a menu without a title of its
// own is named on HELP after the key that opened it.
const KeyTable* running_key_table();
const KeyEntry* running_key_entry();  // the entry that runs now, or nullptr
KeyCode running_key();  // the key that ran it

// Tests: told of every table a place looks a key up in and of every panel shown.
struct KeyTableHooks {
  std::function<void(const KeyTable&, KeyCode)> lookedUp;  // a key looked up in a table
  // When it answers true, the key is looked up but its entry not run (as a key of no
  // entry): a test can try every key of a place without leaving it.
  std::function<bool(const KeyTable&, KeyCode)> holdBack;
  std::function<void(const KeyTable&)> opening;  // before the panel is drawn
  std::function<void(const KeyTable&)> shown;    // the panel drawn, before its first key
  std::function<void(const KeyTable&)> closed;   // the screen put back
};
KeyTableHooks& key_table_hooks();  // the hooks in force (empty ones do nothing)

}  // namespace velm
