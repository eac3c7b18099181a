/*
 * Makes one key table serve three ends: running a key's action, drawing the command bars and
 * showing a scrolled HELP panel. A key goes through run_key_entry, which looks it up, keeps the
 * table and entry on the g_running stack while the action runs, and hands the action's step back
 * to the screen's loop. The HELP entry finds its table through that stack, so it has to be run by
 * run_key_entry. The panel turns the entries into wrapped lines once, then draws one page of them
 * for each key read. Table texts are held as plain pointers, so they must outlive the table.
 */
#include "ui/key_table.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/sjis/sjis_literal.h"
#include "core/text_util.h"
#include "ui/dialog.h"
#include "ui/screen_lines.h"
#include "ui/window.h"
using velm::operator""_sj;

namespace velm {
namespace {

// The panel: rows 1 to 22, full width; inside, one line a key and its description.
constexpr int PANEL_ROW = 1, PANEL_HEIGHT = 22;
// 19 lines, on rows 2 to 20: the frame takes rows 1 and 22 and the guide row 21.
constexpr int BODY_ROWS = PANEL_HEIGHT - 3;  // the last inner row is the panel's guide
constexpr int KEY_COLUMNS = 22, LABEL_COLUMNS = 8;
// Keys start in column 2, labels in 24 and descriptions in 32; a screen of 80 columns leaves 46
// for the description.
constexpr int TEXT_COLUMN = 2 + KEY_COLUMNS + LABEL_COLUMNS;
constexpr int TEXT_COLUMNS = SCREEN_COLUMNS - TEXT_COLUMN - 2;
constexpr TextAttribute PANEL_ATTRIBUTE = attr::WHITE_REVERSE, TEXT_ATTRIBUTE = attr::NORMAL, KEY_ATTRIBUTE = attr::YELLOW_TEXT;

// An entry without a test counts as enabled. The test is asked anew at each key, so its answer may
// change while the table stands.
bool Enabled(const KeyEntry& e) { return !e.enabled || e.enabled(); }

KeyTableHooks g_hooks;
// An action under way. It holds pointers, so the table's entries must not be moved or changed
// while the action runs.
struct Running {
  const KeyTable* table;
  const KeyEntry* entry;
  KeyCode key;
};
// A stack, since an action may open another screen that runs keys of its own; the last element is
// the innermost.
std::vector<Running> g_running;

// Whether the character at `p` may not begin a line: the full- and half-width comma and
// full stop.
bool NoLineStart(const std::string& s, size_t p) {
  // A position past the end reads as 0, so a lead byte at the very end is compared without reading
  // outside the string.
  const auto b = [&](size_t i) { return i < s.size() ? static_cast<uint8_t>(s[i]) : 0; };
  if (b(p) == 0xA1 || b(p) == 0xA4) return true;                  // ｡ ､
  return b(p) == 0x81 && (b(p + 1) == 0x41 || b(p + 1) == 0x42);  // 、 。
}

// `text` cut into pieces of at most `columns` columns, at character boundaries; a piece
// never begins with a comma or full stop: the character before goes with it.
std::vector<std::string> Wrap(const char* text, int columns) {
  std::vector<std::string> lines;
  std::string rest = text ? text : "";
  while (!rest.empty()) {
    std::vector<char> piece(rest.size() + 2);
    copy_columns(piece.data(), rest.c_str(), columns);
    size_t taken = std::strlen(piece.data());
    // Nothing copied means no progress, and the loop would never end.
    if (taken == 0) break;
    // copy_columns turns a lead byte in the last column into a blank: leave it for the next line
    if (taken < rest.size() && piece[taken - 1] == ' ' && rest[taken - 1] != ' ') --taken;
    // With 5 columns "ABCDE、F" would be cut before the comma, so the cut moves back one character:
    // "ABCD", then "E、F".
    if (taken < rest.size() && NoLineStart(rest, taken)) {
      size_t last = 0;  // the start of the piece's last character
      // Walked from the front, since a trail byte can have the value of an ordinary character and
      // cannot be told from one by looking back.
      for (size_t p = 0; p < taken; p += is_lead_byte(static_cast<uint8_t>(rest[p])) ? 2 : 1) last = p;
      // A piece of one character stays as it is; moving that down too would leave nothing on this
      // line.
      if (last > 0) taken = last;
    }
    lines.push_back(rest.substr(0, taken));
    rest.erase(0, taken);
  }
  // Empty text still gives one line, so a note with an empty meaning shows its subject.
  if (lines.empty()) lines.push_back("");
  return lines;
}

// A key's name for the panel: "" for the kana a letter key gives in kana-lock mode (the
// same key as its letter).
std::string PanelKeyName(KeyCode k) { return k >= 0xA1 && k <= 0xDF ? "" : key_name(k); }

using HelpLine = KeyHelpLine;

void DrawBody(const std::vector<HelpLine>& lines, int top) {
  for (int r = 0; r < BODY_ROWS; ++r) {
    const int row = PANEL_ROW + 1 + r;
    set_attribute(TEXT_ATTRIBUTE);
    // The whole row is blanked first: nothing of a longer line shown here before is left, and rows
    // past the last line come out empty.
    put_text_at(2, row, std::string(SCREEN_COLUMNS - 4, ' ').c_str());
    const size_t i = static_cast<size_t>(top + r);
    if (i >= lines.size()) continue;
    set_attribute(KEY_ATTRIBUTE);
    put_text_at(2, row, lines[i].keys.c_str());
    set_attribute(TEXT_ATTRIBUTE);
    put_text_at(2 + KEY_COLUMNS, row, lines[i].label.c_str());
    put_text_at(TEXT_COLUMN, row, lines[i].text.c_str());
  }
  reset_attribute();
}

void DrawGuide(int top, int count) {
  char guide[96];
  // With 30 lines the guide reads 1-19/30 at the top and 12-30/30 at the end; without lines it
  // reads 0-0/0.
  const int last = std::min(count, top + BODY_ROWS);
  std::snprintf(guide, sizeof guide, "%-58s%4d-%d/%d"_sj, " ↑↓ PageUp PageDown: ｽｸﾛｰﾙ   Esc: 閉じる"_sj,
                count == 0 ? 0 : top + 1, last, count);
  set_attribute(PANEL_ATTRIBUTE);
  put_text_at(2, PANEL_ROW + PANEL_HEIGHT - 2, guide);
  reset_attribute();
}

}  // namespace

void add_vf_entries(KeyTable& table) {
  static const char* const kVfLabels[5] = {" vf･1"_sj, " vf･2"_sj, " vf･3"_sj, " vf･4"_sj, " vf･5"_sj};
  static const char* const kVfHelp[5] = {"F6 と同じです。"_sj, "F7 と同じです。"_sj, "F8 と同じです。"_sj,
                                         "F9 と同じです。"_sj, "F10 と同じです。"_sj};
  // Collected apart and added at the end: `same` points into table.entries, and adding there
  // inside the loop could move the entries.
  std::vector<KeyEntry> vf;
  for (int n = 0; n < 5; ++n) {
    const KeyEntry* same = find_key_entry(table, FKey(6 + n));
    // Action and test are copied as they are now, so the entries of f･6 to f･10 must be in the
    // table before this is called.
    vf.push_back({{FKey(11 + n)}, VF_SLOT + n, kVfLabels[n], same ? kVfHelp[n] : nullptr,
                  same ? same->run : nullptr, same ? same->enabled : nullptr});
  }
  table.entries.insert(table.entries.end(), vf.begin(), vf.end());
}

void add_help_entry(KeyTable& table) {
  // The panel of the table the entry is found in, wherever that table has gone since.
  table.entries.push_back({{key::HELP}, nullptr, "このﾍﾙﾌﾟを表示します。"_sj, [] {
                             if (const KeyTable* t = running_key_table()) show_key_help(*t);
                             // No redraw is asked for, because show_key_help puts the covered rows
                             // back itself.
                             return Stay();
                           }});
}

KeyTable menu_keys(const char* title, const char* const* entries, int count, const char* leaveHelp,
                   const char* const* helps) {
  KeyTable t{title, {}};
  for (int i = 0; i < count; ++i) {
    const char* text = entries[i];
    const char* colon = std::strchr(text, ':');
    // The key comes from the text only when the colon is its second byte: "0:END" gives '0', while
    // "A1:END" as the third entry gives '3'.
    KeyCode k = colon && colon == text + 1 ? static_cast<KeyCode>(text[0]) : static_cast<KeyCode>('1' + i);
    // Without an action run_key_entry answers false for these entries; they only describe the
    // keys.
    t.entries.push_back({{k}, nullptr, helps ? helps[i] : colon && colon == text + 1 ? colon + 1 : text, nullptr});
  }
  t.entries.push_back({{key::ESC, 'Q', key::F1}, nullptr, leaveHelp, nullptr});
  return t;
}

const KeyEntry* find_key_entry(const KeyTable& table, KeyCode k) {
  for (const KeyEntry& e : table.entries)
    if (std::find(e.keys.begin(), e.keys.end(), k) != e.keys.end()) return &e;
  return nullptr;
}

bool run_key_entry(const KeyTable& table, KeyCode k, KeyStep* step) {
  // Told before holdBack is asked, so a key that is held back is reported too.
  if (g_hooks.lookedUp) g_hooks.lookedUp(table, k);
  if (g_hooks.holdBack && g_hooks.holdBack(table, k)) return false;
  const KeyEntry* e = find_key_entry(table, k);
  // *step is not touched on this way out, so the caller may use it only after true.
  if (!e || !e->run || !Enabled(*e)) return false;
  g_running.push_back({&table, e, k});
  // A destructor does the popping, so the stack is right again even when the action throws.
  struct Pop {
    ~Pop() { g_running.pop_back(); }
  } pop;
  *step = e->run();
  return true;
}

const KeyTable* running_key_table() { return g_running.empty() ? nullptr : g_running.back().table; }
const KeyEntry* running_key_entry() { return g_running.empty() ? nullptr : g_running.back().entry; }
KeyCode running_key() { return g_running.empty() ? 0 : g_running.back().key; }
KeyTableHooks& key_table_hooks() { return g_hooks; }

std::vector<KeyHelpLine> key_help_lines(const KeyTable& table) {
  // One line for each description: the keys of every entry that has it.
  struct Group {
    std::string keys, label;
    const char* help;
  };
  std::vector<Group> groups;
  for (const KeyEntry& e : table.entries) {
    // A missing description hides an entry just as `quiet` does, for example a vf･ key whose f･
    // key has no entry.
    if (!e.help || e.quiet) continue;
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return std::strcmp(x.help, e.help) == 0; });
    // insert gives the place of the new group; the old iterator would not survive the growth of
    // the vector.
    if (g == groups.end()) g = groups.insert(groups.end(), Group{"", "", e.help});
    for (KeyCode k : e.keys) {
      const std::string name = PanelKeyName(k);
      // The blanks on both sides make this a search for whole names, so "F1" is not found in "F11
      // F12". It also drops 'q' after 'Q', as both are named "Q".
      if (name.empty() || (" " + g->keys + " ").find(" " + name + " ") != std::string::npos) continue;
      if (!g->keys.empty()) g->keys += " ";
      g->keys += name;
    }
    std::string label = e.label ? e.label : "";
    while (!label.empty() && label.front() == ' ') label.erase(0, 1);
    if (g->label.empty()) g->label = label;
  }
  std::vector<KeyHelpLine> out;
  for (const Group& g : groups) {
    std::vector<std::string> text = Wrap(g.help, TEXT_COLUMNS);
    // One column less than the field, which keeps a gap before the label.
    std::vector<std::string> keyLines = Wrap(g.keys.c_str(), KEY_COLUMNS - 1);
    // Keys and description wrap separately; the shorter of the two is filled up with empty texts.
    const size_t n = std::max(text.size(), keyLines.size());
    for (size_t i = 0; i < n; ++i)
      out.push_back({i < keyLines.size() ? keyLines[i] : "", i == 0 ? g.label : "", i < text.size() ? text[i] : ""});
  }
  for (const auto& [subject, meaning] : table.notes) {
    const std::vector<std::string> text = Wrap(meaning, TEXT_COLUMNS);
    for (size_t i = 0; i < text.size(); ++i) out.push_back({i == 0 ? subject : "", "", text[i]});
  }
  return out;
}


void key_table_labels(const KeyTable& table, const char* labels[10], const char* vfLabels[5]) {
  for (int i = 0; i < 10; ++i) labels[i] = "";
  for (int i = 0; i < 5; ++i) vfLabels[i] = "";
  for (const KeyEntry& e : table.entries) {
    // When two entries claim a slot, the later one's label stands.
    if (e.slot >= 0 && e.slot < VF_SLOT) labels[e.slot] = e.label ? e.label : "";
    if (e.slot >= VF_SLOT && e.slot < VF_SLOT + 5) vfLabels[e.slot - VF_SLOT] = e.label ? e.label : "";
  }
}

void key_table_bars(const KeyTable& table, TextAttribute a, TextAttribute vfA) {
  const char* labels[10];
  const char* vf[5];
  key_table_labels(table, labels, vf);
  command_bar_draw(labels, a);
  bool anyVf = false;
  // No label is nullptr here, as key_table_labels fills each slot with at least "".
  for (const char* l : vf) anyVf = anyVf || *l;
  if (anyVf) command_bar2_draw(vf, vfA);
}

std::string key_name(KeyCode k) {
  // f･11 and f･12 are F11 and F12; f･13 to f･15 have no key of their own on a PC
  // keyboard and are Alt+F3 to Alt+F5.
  auto fName = [](int n) { return n <= 12 ? "F" + std::to_string(n) : "Alt+F" + std::to_string(n - 10); };
  // Each range is 15 keys long; F1 + 12 gives n = 13, named "Alt+F3".
  if (k >= key::F1 && k < key::F1 + 15) return fName(k - key::F1 + 1);
  if (k >= key::SHIFT_F1 && k < key::SHIFT_F1 + 15) return "Shift+" + fName(k - key::SHIFT_F1 + 1);
  if (k >= key::CTRL_F1 && k < key::CTRL_F1 + 15) return "Ctrl+" + fName(k - key::CTRL_F1 + 1);
  switch (k) {
    case key::RETURN: return "Enter";
    case key::ESC: return "Esc";
    case key::BS: return "Backspace";
    case key::TAB: return "Tab";
    case key::ROLL_UP: return "PageDown";
    case key::ROLL_DOWN: return "PageUp";
    case key::INS: return "Insert";
    case key::DEL: return "Delete";
    case key::UP: return "Up";
    case key::DOWN: return "Down";
    case key::LEFT: return "Left";
    case key::RIGHT: return "Right";
    case key::HOME_CLR: return "Home";
    case key::SHIFT_HOME_CLR: return "End";
    case key::HELP: return "Alt+F1";
    case ' ': return "Space";
    default: break;
  }
  if (k > ' ' && k < 0x7F) return std::string(1, static_cast<char>(k >= 'a' && k <= 'z' ? k - 'a' + 'A' : k));
  // Control codes that the switch names never get here; of the others, 1 gives "Ctrl+A".
  if (k >= 1 && k <= 26) return std::string("Ctrl+") + static_cast<char>('A' + k - 1);
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", k);
  return code;
}

void show_key_help(const KeyTable& table) {
  if (g_hooks.opening) g_hooks.opening(table);
  // Saved before anything is drawn: without the kept cells the screen could not be put back, so no
  // panel opens.
  std::unique_ptr<SavedArea> save = save_area(0, PANEL_ROW, SCREEN_COLUMNS, PANEL_HEIGHT);
  if (!save) {
    memory_notice();
    return;
  }
  const std::vector<HelpLine> lines = key_help_lines(table);
  std::string title = std::string(" ﾍﾙﾌﾟ: "_sj) + (table.title ? table.title : "") + " ";
  Window w = box_window(0, PANEL_ROW, SCREEN_COLUMNS, PANEL_HEIGHT, PANEL_ATTRIBUTE);
  w.title = title.c_str();
  text_wind_open(w);
  const int count = static_cast<int>(lines.size());
  // The top of the last full page: 30 lines give 11, so PageDown from 0 stops at 11 and not at 19.
  // Up to 19 lines give 0 and nothing scrolls.
  const int lastTop = std::max(0, count - BODY_ROWS);
  int top = 0;
  for (bool first = true;; first = false) {
    DrawBody(lines, top);
    DrawGuide(top, count);
    if (first && g_hooks.shown) g_hooks.shown(table);
    const KeyCode k = read_key(0);
    if (k == key::ESC || k == key::HELP || k == key::RETURN) break;
    if (k == key::DOWN) top = std::min(top + 1, lastTop);
    if (k == key::UP) top = std::max(top - 1, 0);
    // ROLL_UP is the key named PageDown: the text rolls up and later lines come into view.
    if (k == key::ROLL_UP) top = std::min(top + BODY_ROWS, lastTop);
    if (k == key::ROLL_DOWN) top = std::max(top - BODY_ROWS, 0);
    if (k == key::HOME_CLR) top = 0;
    if (k == key::SHIFT_HOME_CLR) top = lastTop;
  }
  restore_area(*save);
  if (g_hooks.closed) g_hooks.closed(table);
}

}  // namespace velm
