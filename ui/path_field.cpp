#include "ui/path_field.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/sjis/sjis_convert.h"
#include "input_method/input_method.h"
#include "ui/console.h"
#include "ui/screen_lines.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
#include "ui/key_table.h"
#include "ui/line_editor.h"
#include "ui/dialog.h"
#include "ui/window.h"
using velm::operator""_sj;

namespace velm {
namespace {

// One character of the field: as the grid shows it (Shift-JIS, "?" for a character
// Shift-JIS lacks) and as the field keeps it (the same bytes, or UTF-8).
struct PathChar {
  std::string shown, kept;
};

// A UTF-8 character as a code point's bytes.
std::string Utf8Of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// The characters of a kept text.
std::vector<PathChar> CharsOf(const std::string& text, bool utf8) {
  std::vector<PathChar> chars;
  for (size_t at = 0; at < text.size();) {
    size_t n = 1;
    if (utf8) {
      const unsigned char c = static_cast<unsigned char>(text[at]);
      n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    } else if (at + 1 < text.size() && is_lead_byte(static_cast<unsigned char>(text[at]))) {
      n = 2;
    }
    n = std::min(n, text.size() - at);
    const std::string kept = text.substr(at, n);
    std::string shown = utf8 ? terminal::SjisFromUtf8(kept, nullptr) : kept;
    if (shown.empty()) shown.push_back('?');
    chars.push_back({shown, kept});
    at += n;
  }
  return chars;
}

// The state of one edit: the characters, the cursor and the first character shown.
struct PathEdit {
  std::vector<PathChar> chars;
  size_t cursor = 0, first = 0;
  int columns = 0;
  size_t maxBytes = 0;

  int Width(size_t from, size_t to) const {
    int width = 0;
    for (size_t p = from; p < to; ++p) width += static_cast<int>(chars[p].shown.size());
    return width;
  }
  // Keeps the cursor inside the shown columns, with the last column free for it; moving
  // back past the left edge shows a quarter of the field before the cursor, so that the
  // cursor is seen among the folder names around it.
  void Scroll() {
    if (cursor < first) {
      first = cursor;
      while (first > 0 && Width(first - 1, cursor) < columns / 4) --first;
    }
    while (Width(first, cursor) >= columns) ++first;
  }
  void Draw(int column, int row) const {
    std::string shown;
    int width = 0;
    for (size_t p = first; p < chars.size(); ++p) {
      const int n = static_cast<int>(chars[p].shown.size());
      if (width + n > columns) break;
      shown += chars[p].shown;
      width += n;
    }
    shown.append(static_cast<size_t>(columns - width), ' ');
    put_text_at(column, row, shown.c_str());
    set_cursor(column + Width(first, cursor), row);
  }
  void Insert(const PathChar& c) {
    size_t bytes = c.kept.size();
    for (const PathChar& k : chars) bytes += k.kept.size();
    if (bytes > maxBytes) {
      beep_for(1);
      return;
    }
    chars.insert(chars.begin() + static_cast<long>(cursor), c);
    ++cursor;
  }
  std::string Kept() const {
    std::string text;
    for (const PathChar& c : chars) text += c.kept;
    return text;
  }
};

// The names a host path's last part may be completed to: the entries of its folder that
// start with it (dot names only when it starts with a dot), folders with "/" after them,
// sorted. `typed` is UTF-8; "~" at its start stands for the home folder.
std::vector<std::string> CompletionCandidates(const std::string& typed, std::string* part) {
  const size_t slash = typed.rfind('/');
  std::string folder = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
  *part = slash == std::string::npos ? typed : typed.substr(slash + 1);
  if (folder == "~/" || folder.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    if (home && *home) folder = std::string(home) + folder.substr(1);
  }
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (!dir) return names;
  while (const dirent* e = readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (name[0] == '.' && (part->empty() || (*part)[0] != '.')) continue;
    if (name.compare(0, part->size(), *part) != 0) continue;
    struct stat st;
    const bool isFolder = stat((folder.empty() ? name : folder + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    names.push_back(isFolder ? name + "/" : name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The longest start that all the names share, never cutting a UTF-8 character.
std::string CommonStart(const std::vector<std::string>& names) {
  if (names.empty()) return "";
  std::string common = names.front();
  for (const std::string& n : names) {
    size_t i = 0;
    while (i < common.size() && i < n.size() && common[i] == n[i]) ++i;
    common.resize(i);
  }
  while (!common.empty() && (static_cast<unsigned char>(common.back()) & 0xC0) == 0x80) common.pop_back();
  if (!common.empty() && static_cast<unsigned char>(common.back()) >= 0xC0) common.pop_back();
  return common;
}

// The small list of candidates under the field: the one chosen with the cursor keys and
// RETURN, or "" on ESC.
std::string PickCandidate(int column, int row, const std::vector<std::string>& names) {
  std::vector<std::string> shown;
  int width = 8;
  for (const std::string& n : names) {
    shown.push_back(terminal::SjisFromUtf8(n, nullptr));
    width = std::max(width, static_cast<int>(shown.back().size()));
  }
  width = std::min(width, SCREEN_COLUMNS - 8);
  std::vector<const char*> entries;
  for (const std::string& n : shown) entries.push_back(n.c_str());
  const int rows = std::min<int>(static_cast<int>(names.size()), 10);
  const int left = std::min(column, SCREEN_COLUMNS - width - 4);
  const int top = row + 1 + rows + 2 <= 23 ? row + 1 : std::max(1, row - rows - 2);
  Window w = menu_window(left, top, width + 4, rows + 2);
  w.title = "候補"_sj;
  std::unique_ptr<SavedArea> save;
  if (text_wind_open_saved(w, save) != 0) return "";
  MenuList l = menu_list(width, static_cast<int>(entries.size()), entries.data());
  text_wind_data_print(w, l);
  text_wind_hot_keys(0);
  text_wind_exit_keys(0);
  const KeyCode k = text_wind_select(w, l);
  text_wind_close_saved(w, save);
  return k == key::RETURN && l.current >= 0 && l.current < static_cast<int>(names.size()) ? names[l.current] : "";
}

// A typed Shift-JIS character as the field keeps it.
PathChar Typed(const std::string& sjis, bool utf8) {
  if (!utf8) return {sjis, sjis};
  const char32_t character = last_key_character();
  return {sjis, character != 0 ? Utf8Of(character) : terminal::Utf8FromSjis(sjis)};
}

// The field's keys for HELP, with the place's own words (FieldHelp) for Enter and Esc.
KeyTable PathFieldKeys() {
  auto own = [](std::vector<KeyCode> keys, const char* help) { return KeyEntry{keys, NO_SLOT, nullptr, help, [] { return Stay(); }}; };
  return field_help_keys({own({key::LEFT, key::RIGHT}, "ｶｰｿﾙを動かします。"_sj), own({key::HOME_CLR}, "開いた時のﾊﾟｽに戻して先頭へ。"_sj),
                          own({key::SHIFT_HOME_CLR}, "最後へ。"_sj), own({key::DEL}, "ｶｰｿﾙの文字を消します。"_sj),
                          own({key::BS}, "ｶｰｿﾙの前の文字を消します。"_sj),
                          own({key::CTRL_U}, "全て消します。"_sj),
                          own({key::TAB}, "ﾌｧｲﾙ名を補います(もう一度押すと候補を選べます)。"_sj)},
                         {{key::RETURN, "このﾊﾟｽで決めます。"_sj}, {key::ESC, "取り消します(元のﾊﾟｽに戻ります)。"_sj}});
}

// TAB: the name before the cursor completed as far as its candidates agree; when that
// adds nothing, a beep, and on the second TAB in a row the list of candidates. False
// when nothing was added.
bool Complete(PathEdit& e, int column, int row, bool secondTab) {
  std::string before;
  for (size_t p = 0; p < e.cursor; ++p) before += e.chars[p].kept;
  std::string part;
  const std::vector<std::string> names = CompletionCandidates(before, &part);
  std::string chosen = names.size() == 1 ? names.front() : CommonStart(names);
  if (chosen.size() <= part.size() && names.size() > 1 && secondTab) {
    chosen = PickCandidate(column, row, names);
    if (chosen.empty()) return true;  // left without a choice: the next TAB starts again
  }
  if (chosen.size() <= part.size()) {
    beep_for(1);
    return false;
  }
  for (const PathChar& c : CharsOf(chosen.substr(part.size()), true)) e.Insert(c);
  return true;
}

int EditPath(int column, int row, int columns, size_t maxBytes, std::string& text, bool utf8) {
  PathEdit e;
  e.chars = CharsOf(text, utf8);
  e.columns = std::max(columns, 4);
  e.maxBytes = maxBytes;
  e.cursor = e.chars.size();
  const std::vector<PathChar> opened = e.chars;
  bool tabbedInVain = false;  // the last key was a TAB that added nothing
  const bool wasShown = cursor_shown();
  const bool switchOn = fep_state().kanaKanjiControl == 0;
  if (switchOn) fep_on();
  if (utf8) keep_unmapped_characters(true);
  set_cursor_shape(1);
  int result = 0;
  while (result == 0) {
    e.Scroll();
    e.Draw(column, row);
    show_cursor(1);
    const uint8_t b = read_console_byte();
    show_cursor(0);
    const bool afterVainTab = tabbedInVain;
    tabbedInVain = false;
    if (b == key::RETURN) {
      result = key::RETURN;
    } else if (b == key::ESC) {
      result = key::ESC;
    } else if (b == key::CTRL_U) {
      e.chars.clear();
      e.cursor = e.first = 0;
    } else if (b == key::TAB && utf8) {
      tabbedInVain = !Complete(e, column, row, afterVainTab);
    } else if (b == key::BS) {
      if (e.cursor > 0) e.chars.erase(e.chars.begin() + static_cast<long>(--e.cursor));
    } else if (b == keybyte::PREFIX) {
      const uint8_t code = read_console_byte();
      if (code == keybyte::LEFT && e.cursor > 0) --e.cursor;
      if (code == keybyte::RIGHT && e.cursor < e.chars.size()) ++e.cursor;
      if (code == keybyte::DEL && e.cursor < e.chars.size()) e.chars.erase(e.chars.begin() + static_cast<long>(e.cursor));
      if (code == keybyte::HOME_CLR) {
        e.chars = opened;
        e.cursor = e.first = 0;
      }
      if (code == keybyte::SHIFT_HOME_CLR) e.cursor = e.chars.size();
      if (code == keybyte::HELP) show_key_help(PathFieldKeys());
    } else if (is_lead_byte(b)) {
      const uint8_t trail = read_console_byte();
      if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC))
        e.Insert(Typed(std::string{static_cast<char>(b), static_cast<char>(trail)}, utf8));
    } else if (b >= 0x20 && b != 0x7F) {
      e.Insert(Typed(std::string(1, static_cast<char>(b)), utf8));
    }
  }
  if (utf8) keep_unmapped_characters(false);
  if (switchOn) fep_off();
  set_cursor_shape(0);
  show_cursor(wasShown);
  if (result == key::RETURN) text = e.Kept();
  return result;
}

}  // namespace

int path_field(int column, int row, int columns, size_t maxBytes, std::string& text) {
  return EditPath(column, row, columns, maxBytes, text, false);
}

int path_field_utf8(int column, int row, int columns, size_t maxBytes, std::string& text) {
  return EditPath(column, row, columns, maxBytes, text, true);
}

}  // namespace velm
