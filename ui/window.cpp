/*
 * Draws framed windows and their lists in text cells, and runs the key loop that chooses an entry.
 * A caller opens the window, prints the list, which settles the top entry and the one under the
 * bar, may set key masks, and then calls a select. The select turns the masks into a key table
 * once and looks up each key there; a movement is worked out on a temporary cursor and then drawn,
 * and a leaving entry gives the result. The masks wait in one shared state and are cleared when
 * the select ends, so they must be set again for each menu.
 */
#include "ui/window.h"

#include "ui/key_table.h"
#include "ui/list_cursor.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

ToolkitState g_toolkit;

// Codes that join Q and 0 in the cancel keys, so that those keys still leave a menu while kana
// lock is on.
constexpr uint8_t KANA_Q = 0xC0, KANA_WA = 0xDC, KANA_WO = 0xA6;
// Lies above the digit bits (0-9) and the letter bits (10-23), so it can be combined with them in
// one hot key mask.
constexpr uint32_t QUIT_BIT = 1u << 28;

bool Monochrome() { return g_toolkit.crtMode == CRT_MONOCHROME; }

void PutAt(int col, int row, const char* text) {
  set_cursor(col, row);
  put_text(text);
}

int VisibleRows(const Window& w) { return w.height - 2; }

// The bar's attributes do not go through the monochrome rule. Ordinary rows lose their reverse
// there, while a reverse bar keeps it and stands out.
TextAttribute EntryAttribute(const Window& w, bool onBar, int entry) {
  bool marked = entry == w.markedEntry;
  if (onBar) return marked ? w.barOnMarkedAttribute : w.barAttribute;
  return marked ? mono_marked(w.markedAttribute) : mono_plain(w.normalAttribute);
}

// The padding counts bytes, which equal columns in Shift-JIS text. An entry width of 10 gives 12
// columns, just the inside of a window 14 wide. A longer entry is not cut to the width, so callers
// must keep entries within it.
void WriteEntry(const Window& w, const MenuList& l, int visibleRow, int entry, bool onBar) {
  char line[256];
  std::snprintf(line, sizeof line, " %-*s ", l.entryWidth, l.entries[entry]);
  set_attribute(EntryAttribute(w, onBar, entry));
  PutAt(w.column + 1, w.row + 1 + visibleRow, line);
  reset_attribute();
}

// Recolours a row without writing its text again. The entry, and so its marked colour, is found
// from l.top, which must still match what is on the screen.
void PaintRow(const Window& w, const MenuList& l, int visibleRow, bool onBar) {
  paint_rect(w.column + 1, w.row + 1 + visibleRow, w.width - 2, 1,
             EntryAttribute(w, onBar, l.top + visibleRow));
}

void MoveBar(Window& w, MenuList& l, int newRow) {
  PaintRow(w, l, w.cursorRow, false);
  w.cursorRow = static_cast<int16_t>(newRow);
  PaintRow(w, l, w.cursorRow, true);
  l.current = static_cast<int16_t>(l.top + newRow);
}

// Moves the list by one line while the bar stays on its row. direction is -1 or 1: with top 5 and
// the bar on row 0, -1 shifts the rows down, makes top and current 4, and writes entry 4 in the
// freed row. The bar comes off first, while l.top still names the entry beneath it.
void ScrollOne(Window& w, MenuList& l, int direction) {
  const int v = VisibleRows(w);
  PaintRow(w, l, w.cursorRow, false);
  set_attribute(mono_plain(w.normalAttribute));
  if (direction < 0) {
    scroll_rect_down(w.column + 1, w.row + 1, w.width - 2, v, ' ');
  } else {
    scroll_rect_up(w.column + 1, w.row + 1, w.width - 2, v, ' ');
  }
  reset_attribute();
  l.top = static_cast<int16_t>(l.top + direction);
  l.current = static_cast<int16_t>(l.current + direction);
  WriteEntry(w, l, w.cursorRow, l.current, true);
}

void Redraw(Window& w, MenuList& l, int top, int current, int cursorRow) {
  l.top = static_cast<int16_t>(top);
  l.current = static_cast<int16_t>(current);
  w.cursorRow = static_cast<int16_t>(cursorRow);
  text_wind_data_print(w, l);
}

// The keys a menu takes, as its loop looks them up and HELP lists them: the movement,
// RETURN, the hot keys, the exit keys and ESC (with the quit keys) that the masks allow,
// and HELP. Each is named with the description that the window's `help` gives it, else
// with the entry's text; an exit key without a description only ends the menu for its
// caller, and HELP leaves it out. `pressed` is the key being looked up.
void SelectKeys(KeyTable& t, Window& w, MenuList& l, uint32_t exitMask, uint32_t hotMask, bool zeroBased,
                const KeyCode& pressed) {
  auto described = [&w](KeyCode k) { return w.help ? find_key_entry(*w.help, k) : nullptr; };
  auto helpOf = [&](KeyCode k, const char* otherwise) {
    const KeyEntry* e = described(k);
    return e && e->help ? e->help : otherwise;
  };
  auto leave = [](KeyCode k) { return [k] { return Leave(k); }; };
  // Holds a reference to the caller's key variable, so one handler serves all the movement keys.
  // That variable must outlive the table and be set before an entry is run.
  auto move = [&pressed] { return Move(pressed); };
  t.entries.push_back({{key::UP, key::DOWN, key::LEFT, key::RIGHT}, nullptr,
                       "ｶｰｿﾙを動かします(Shift で窓の端へ)。"_sj, move});
  t.entries.push_back({{key::ROLL_UP, key::ROLL_DOWN}, nullptr,
                       "次/前のﾍﾟｰｼﾞへ(1ﾍﾟｰｼﾞなら最初/最後へ)。"_sj, move});
  t.entries.push_back({{key::HOME_CLR, key::SHIFT_HOME_CLR}, nullptr, "最初/最後の項目へ移ります。"_sj, move});
  t.entries.push_back({{key::RETURN}, nullptr, helpOf(key::RETURN, "ｶｰｿﾙ位置の項目を選びます。"_sj),
                       leave(key::RETURN)});
  // A hot key marks its entry, puts the bar on it and ends the menu as RETURN does.
  auto select = [&w, &l](int entry) {
    return [&w, &l, entry] {
      w.markedEntry = static_cast<int16_t>(entry);
      Redraw(w, l, 0, entry, entry);
      // The redraw sets l.current from a row limited to the window: entry 12 with 10 visible rows
      // would come back as 9. The chosen entry is therefore stored again.
      l.current = static_cast<int16_t>(entry);
      return Leave(key::RETURN);
    };
  };
  auto addHotKey = [&](std::vector<KeyCode> keys, int entry) {
    if (entry >= l.count) {  // no entry to choose: the key does nothing
      KeyEntry none{keys, NO_SLOT, nullptr, nullptr, [] { return Stay(); }};
      none.quiet = true;
      t.entries.push_back(none);
      return;
    }
    // A one-character prefix with a colon is dropped from the description, so "3:Print" is listed
    // as "Print"; other texts are kept whole.
    const char* text = l.entries[entry];
    const char* colon = std::strchr(text, ':');
    t.entries.push_back({keys, NO_SLOT, nullptr, helpOf(keys[0], colon && colon == text + 1 ? colon + 1 : text),
                         select(entry)});
  };
  for (int digit = zeroBased ? 0 : 1; digit <= 9; ++digit) {
    // The bit number is also the entry number: '1' is bit 0 and entry 0, or with zeroBased '0' is.
    const int bit = zeroBased ? digit : digit - 1;
    if ((hotMask >> bit) & 1) addHotKey({static_cast<KeyCode>('0' + digit)}, bit);
  }
  // Letters carry on after the digits' entries. 'A' is bit 10 in both modes, but chooses entry 9
  // after the digits 1-9 and entry 10 after 0-9.
  for (int letter = 0; letter < 14; ++letter)
    if ((hotMask >> (10 + letter)) & 1)
      addHotKey({static_cast<KeyCode>('A' + letter), static_cast<KeyCode>('a' + letter), KANA_OF_LETTER[letter]},
                letter + (zeroBased ? 10 : 9));
  static const KeyCode kBase[3] = {key::F1, key::SHIFT_F1, key::CTRL_F1};
  for (int g = 0; g < 3; ++g)
    for (int i = 0; i < 10; ++i) {
      // Relies on the ten function key codes of each group being consecutive: bit 12 is group 1,
      // index 2, thus SHIFT_F1 + 2.
      const auto k = static_cast<KeyCode>(kBase[g] + i);
      if (!((exitMask >> (g * 10 + i)) & 1)) continue;
      const KeyEntry* d = described(k);
      KeyEntry exit{{k}, d ? d->label : nullptr, d ? d->help : nullptr, leave(k)};
      exit.quiet = !exit.help;
      t.entries.push_back(exit);
    }
  // ESC, and the quit keys (Q, and 0 where the digits count from 1) end the menu as ESC.
  std::vector<KeyCode> cancel = {key::ESC};
  if (hotMask & QUIT_BIT) {
    cancel.insert(cancel.end(), {'Q', 'q', KANA_Q});
    // With zeroBased, '0' can be the hot key of the first entry, so it is not made a cancel key.
    if (!zeroBased) cancel.insert(cancel.end(), {'0', KANA_WA, KANA_WO});
  }
  t.entries.push_back({cancel, NO_SLOT, nullptr, helpOf(key::ESC, "選ばずに戻ります。"_sj), leave(key::ESC)});
  add_help_entry(t);
}

// The menu's name on HELP: its description's title, the window's, or else the place and
// key that opened it.
std::string MenuTitle(const Window& w) {
  if (w.help && w.help->title && *w.help->title) return w.help->title;
  if (w.title && *w.title) return w.title;
  const KeyTable* place = running_key_table();
  const KeyEntry* opener = running_key_entry();
  if (!place || !opener) return "ﾒﾆｭｰ"_sj;
  std::string name = opener->label ? opener->label : "";
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  // A label that is empty or only spaces leaves no name, so the opener's first key is named
  // instead.
  if (name.empty() && !opener->keys.empty()) name = key_name(opener->keys[0]);
  return std::string(place->title ? place->title : "") + " - " + name;
}

// A menu's movement drawn: the bar moved, the list scrolled by a line (the cursor keys at
// the window's edge), or the list drawn again (a page, the first or last entry).
void DrawMenuMove(Window& w, MenuList& l, KeyCode k, const ListCursor& c, CursorMove moved) {
  const bool lineKey = k == key::UP || k == key::DOWN || k == key::LEFT || k == key::RIGHT;
  if (moved == CursorMove::LINE) {
    MoveBar(w, l, c.row);
  } else if (moved == CursorMove::PAGE && lineKey) {
    // l.top still holds the old top here and c the new one, so the difference gives the scroll
    // direction.
    ScrollOne(w, l, c.top - l.top);
  } else if (moved == CursorMove::PAGE) {
    Redraw(w, l, c.top, c.current(), c.row);
  }
}

KeyCode SelectLoop(Window& w, MenuList& l, uint32_t& exitMask, uint32_t& hotMask, bool zeroBased) {
  const int v = VisibleRows(w);
  KeyCode k = 0;
  // Kept in a local variable because the table is given only a pointer to its characters, which
  // must stay valid through the loop.
  const std::string title = MenuTitle(w);
  KeyTable keys{title.c_str(), {}};
  // Both masks are read just here; changing them while the menu runs has no effect on its keys. k
  // is passed by reference so that the movement handler sees each key read below.
  SelectKeys(keys, w, l, exitMask, hotMask, zeroBased, k);
  flush_keys();
  KeyCode result = 0;
  for (;;) {
    k = read_key(0);
    key_click();
    KeyStep step;
    if (!run_key_entry(keys, k, &step)) continue;
    if (step.outcome == KeyOutcome::MOVE) {
      // Built afresh on each movement from the window and list. cursor_move changes this copy,
      // leaving the old position for DrawMenuMove to compare with and erase.
      ListCursor c{l.top, w.cursorRow, l.count, v};
      const CursorMove moved = cursor_move(c, k, shift_pressed(shift::SHIFT) != 0, Paging{PageRule::MENU_PAGE, v});
      DrawMenuMove(w, l, k, c, moved);
    } else if (step.outcome == KeyOutcome::LEAVE) {
      result = static_cast<KeyCode>(step.value);
      break;
    }
  }
  // These refer to the toolkit state, so the next menu starts without this one's exit and hot
  // keys.
  exitMask = 0;
  hotMask = 0;
  return result;
}

}  // namespace

// Each string is two bytes but fills one column, so frame widths are counted in characters put,
// not in string length.
const char FRAME_TOP_LEFT[] = "\x86\x52";
const char FRAME_HORIZONTAL[] = "\x86\x44";
const char FRAME_TOP_RIGHT[] = "\x86\x56";
const char FRAME_VERTICAL[] = "\x86\x46";
const char FRAME_BOTTOM_LEFT[] = "\x86\x5A";
const char FRAME_BOTTOM_RIGHT[] = "\x86\x5E";

// Indexed by letter from 'A', in step with the letter loop of the hot keys.
const uint8_t KANA_OF_LETTER[14] = {0xC1, 0xBA, 0xBF, 0xBC, 0xB2, 0xCA, 0xB7,
                                    0xB8, 0xC6, 0xCF, 0xC9, 0xD8, 0xD3, 0xD0};

Window menu_window(int column, int row, int width, int height, TextAttribute shadow) {
  Window w = box_window(column, row, width, height, attr::WHITE_REVERSE);
  w.barAttribute = attr::CURRENT;
  w.markedAttribute = attr::GREEN_REVERSE;
  w.barOnMarkedAttribute = attr::MAGENTA_REVERSE;
  w.shadowAttribute = shadow;
  return w;
}

ToolkitState& toolkit_state() { return g_toolkit; }
void toolkit_reset() { g_toolkit = ToolkitState{}; }
void set_crt_mode(int mode) { g_toolkit.crtMode = mode; }
// The setting is held both here and in the console's state, so change it through this function to
// keep the two equal.
void set_quiet_screen(bool quiet) {
  g_toolkit.quietScreen = quiet;
  console_state().quietClock = quiet;
}

TextAttribute mono_plain(TextAttribute a) {
  return Monochrome() ? static_cast<TextAttribute>(a & ~attr::REVERSE) : a;
}

// Without colours a marked entry could not be told from a plain one, so blinking takes the place
// of the reversed colour.
TextAttribute mono_marked(TextAttribute a) {
  return Monochrome() ? static_cast<TextAttribute>((a & ~attr::REVERSE) | attr::BLINK) : a;
}

// Draws the frame lines of a window; the title (if any) from the third column.
static void DrawFrame(int col, int row, int width, int height, const char* title,
                      TextAttribute frame, TextAttribute titleAttr) {
  set_attribute(frame);
  PutAt(col, row, FRAME_TOP_LEFT);
  put_text(FRAME_HORIZONTAL);
  // The corner and one line piece fill the first two columns. At column 10 and width 20, a title
  // of 6 bytes ends at 17, lines fill 18 to 28, and the corner goes to 29. A title has room for
  // width - 3 columns.
  int x = col + 2;
  if (title && *title) {
    set_attribute(titleAttr);
    put_text(title);
    x += static_cast<int>(std::strlen(title));
    set_attribute(frame);
  }
  for (; x <= col + width - 2; ++x) put_text(FRAME_HORIZONTAL);
  PutAt(col + width - 1, row, FRAME_TOP_RIGHT);
  for (int y = row + 1; y < row + height - 1; ++y) {
    PutAt(col, y, FRAME_VERTICAL);
    PutAt(col + width - 1, y, FRAME_VERTICAL);
  }
  PutAt(col, row + height - 1, FRAME_BOTTOM_LEFT);
  for (int i = 0; i < width - 2; ++i) put_text(FRAME_HORIZONTAL);
  put_text(FRAME_BOTTOM_RIGHT);
  reset_attribute();
}

// Keeps the pointer to the entries without copying them, so the array and its strings must last as
// long as the list is used.
MenuList menu_list(int entryWidth, int count, const char* const* entries) {
  MenuList l;
  l.entryWidth = static_cast<int16_t>(entryWidth);
  l.count = static_cast<int16_t>(count);
  l.entries = entries;
  return l;
}

Window box_window(int column, int row, int width, int height, TextAttribute colour) {
  Window w;
  w.column = static_cast<int16_t>(column);
  w.row = static_cast<int16_t>(row);
  w.width = static_cast<int16_t>(width);
  w.height = static_cast<int16_t>(height);
  w.frameAttribute = w.titleAttribute = w.normalAttribute = colour;
  return w;
}

void text_wind_open(Window& w) {
  show_cursor(0);
  // Changed in the window itself, so that entries written later line up with the frame: column 11
  // becomes 10. Open the window before printing its list.
  if (w.column & 1) --w.column;
  if (w.shadowAttribute != 0) {
    // The shadow lies two columns right and one row down. A 20 by 5 window at (10, 3) gets columns
    // 30-31 on rows 4-8, and row 8 from column 12 to 31.
    paint_rect(w.column + w.width, w.row + 1, 2, w.height, w.shadowAttribute);
    paint_rect(w.column + 2, w.row + w.height, w.width, 1, w.shadowAttribute);
  }
  DrawFrame(w.column, w.row, w.width, w.height, w.title, mono_plain(w.frameAttribute),
            mono_plain(w.titleAttribute));
  set_attribute(mono_plain(w.normalAttribute));
  clear_rect(w.column + 1, w.row + 1, w.width - 2, w.height - 2, ' ');
  reset_attribute();
}

// Leaves blanks and does not bring back what the window covered. shadowAttribute must still be as
// it was on opening, since it decides whether the two extra columns and the extra row are cleared.
void text_wind_close(Window& w) {
  if (w.column & 1) --w.column;
  if (w.shadowAttribute != 0) {
    clear_rect(w.column, w.row, w.width + 2, w.height + 1, ' ');
  } else {
    clear_rect(w.column, w.row, w.width, w.height, ' ');
  }
}

void text_wind_data_print(Window& w, MenuList& l) {
  const int v = VisibleRows(w);
  const int rows = v < l.count ? v : l.count;
  // Keeps the last page full: 20 entries in 8 rows with top 15 are drawn from 12. Fewer entries
  // than rows make this negative (5 in 8 gives -3), which brings up the error box and then a list
  // drawn from 0.
  int first = l.top + v < l.count ? l.top : l.count - v;
  if (first < 0) {
    const char* texts[] = {"０以下エラー！！(text_wind_data_print)"_sj};
    Window box;
    box.height = 3;
    box.frameAttribute = box.titleAttribute = box.normalAttribute = attr::ALARM;
    string_list_box(box, texts);
    first = 0;
  }
  for (int i = 0; i < rows; ++i) WriteEntry(w, l, i, first + i, i == w.cursorRow);
  reset_attribute();
  l.top = static_cast<int16_t>(first);
  // current follows the top actually drawn: if top moved from 15 to 12 and the bar is on row 2, it
  // becomes 14. The limit applies to this calculation and leaves w.cursorRow as it was.
  int row = w.cursorRow < 0 ? 0 : w.cursorRow > v - 1 ? v - 1 : w.cursorRow;
  l.current = static_cast<int16_t>(first + row);
}

// Each setter replaces the whole mask, so pass all the wanted bits in one call.
void text_wind_exit_keys(uint32_t mask) { g_toolkit.exitKeys = mask; }
void text_wind_hot_keys(uint32_t mask) { g_toolkit.hotKeys = mask; }
void text_wind_exit_keys0(uint32_t mask) { g_toolkit.exitKeys0 = mask; }
void text_wind_hot_keys0(uint32_t mask) { g_toolkit.hotKeys0 = mask; }

KeyCode text_wind_select(Window& w, MenuList& l) {
  return SelectLoop(w, l, g_toolkit.exitKeys, g_toolkit.hotKeys, false);
}

// Uses and clears its own pair of masks, leaving those set for text_wind_select untouched.
KeyCode text_wind_select0(Window& w, MenuList& l) {
  return SelectLoop(w, l, g_toolkit.exitKeys0, g_toolkit.hotKeys0, true);
}

// The title argument is ignored. Unlike text_wind_open, this neither clears the inside nor makes
// the column even.
void frame_draw(int column, int row, int width, int height, const char*, TextAttribute a) {
  DrawFrame(column, row, width, height, nullptr, mono_plain(a), mono_plain(a));
}

}  // namespace velm
