#pragma once
// Framed windows, entry lists with a selection bar, and the selection loops that drive
// every menu and list choice of the program.

#include <cstdint>

#include "ui/console.h"

namespace velm {

// A framed window at (column, row) with its colours, title and selection bar.
struct Window {
  int16_t column = 0;       // frame column; made even when the window is opened or closed
  int16_t row = 0;          // frame row
  int16_t width = 0;        // with both frame columns
  int16_t height = 0;       // with both frame rows; visible entry rows are height - 2
  int16_t cursorRow = 0;    // visible row of the selection bar
  int16_t markedEntry = -1;
  TextAttribute frameAttribute = attr::NORMAL;
  TextAttribute titleAttribute = attr::NORMAL;
  TextAttribute normalAttribute = attr::NORMAL;
  TextAttribute barAttribute = attr::WHITE_REVERSE;
  TextAttribute markedAttribute = attr::GREEN_REVERSE;
  TextAttribute barOnMarkedAttribute = attr::YELLOW_REVERSE;
  const char* title = "";
  // What the menu's keys do, looked up by key for HELP (menu_keys); HELP lists the keys the
  // masks allow, with these descriptions where given.
  const struct KeyTable* help = nullptr;
  TextAttribute shadowAttribute = 0;
};

// The entries of a window's list and which of them is at the top and under the bar.
struct MenuList {
  int16_t top = 0;
  int16_t current = 0;
  int16_t entryWidth = 0;  // each line is " %-*s " of this width: window width = entry width + 4
  int16_t count = 0;
  const char* const* entries = nullptr;
};

// A list of `count` entries of `entryWidth` columns, starting on the first.
MenuList menu_list(int entryWidth, int count, const char* const* entries);

// The display modes of the settings' CRT mode.
constexpr int CRT_MONOCHROME = 0, CRT_COLOUR = 1;

// The toolkit's own state: the two pairs of selection masks, the guide-line flag, and the
// two display settings it follows (from the settings record).
struct ToolkitState {
  uint32_t exitKeys = 0, hotKeys = 0;    // text_wind_select
  uint32_t exitKeys0 = 0, hotKeys0 = 0;  // text_wind_select0
  bool guideShown = false;
  int guideRow = 2;
  int crtMode = CRT_COLOUR;  // CRT_MONOCHROME or CRT_COLOUR
  bool quietScreen = false;  // title bar left blank, clock in the normal attribute
};
ToolkitState& toolkit_state();  // the one state of the program
void toolkit_reset();           // the state of a fresh start (tests)
void set_crt_mode(int mode);    // CRT_MONOCHROME or CRT_COLOUR from now on
void set_quiet_screen(bool quiet);  // the quiet screen (no title bar, plain clock) on or off

// A menu window in the program's usual colours: white reverse rows, a yellow bar, green
// marked entries, and the bar on a marked entry in magenta.
Window menu_window(int column, int row, int width, int height, TextAttribute shadow = 0);
// A box of one colour (frame, title and inside), for the input boxes over a screen.
Window box_window(int column, int row, int width, int height, TextAttribute colour);

// The frame characters: one-column codes of the PC-98 line-drawing row.
extern const char FRAME_TOP_LEFT[], FRAME_HORIZONTAL[], FRAME_TOP_RIGHT[], FRAME_VERTICAL[],
    FRAME_BOTTOM_LEFT[], FRAME_BOTTOM_RIGHT[];

// Attributes as the monochrome rule uses them.
TextAttribute mono_plain(TextAttribute a);   // frame, title, normal
TextAttribute mono_marked(TextAttribute a);  // marked entry

// The window drawn: its shadow, frame and title, and the inside cleared (column made even).
void text_wind_open(Window& w);
// The window's cells (and its shadow's) cleared to blanks.
void text_wind_close(Window& w);
// The visible entries drawn from l.top (moved up where the list would end early), the bar
// on w.cursorRow; l.current is set to the entry under the bar.
void text_wind_data_print(Window& w, MenuList& l);
// The masks of the next text_wind_select: exit keys (bits 0-9 f･1-f･10, 10-19 with SHIFT,
// 20-29 with CTRL) end the menu with that key; hot keys (bits 0-8 digits 1-9, 10-23 the
// letters A-N, bit 28 the quit keys) choose their entry. The select clears them.
void text_wind_exit_keys(uint32_t mask);
void text_wind_hot_keys(uint32_t mask);
// The menu loop until RETURN, ESC or a key of the masks: the key that ended it (RETURN for
// a hot key), with l.current on the chosen entry.
KeyCode text_wind_select(Window& w, MenuList& l);
// The same with masks of their own, the digit hot keys counting from 0 (bit 0 is '0').
void text_wind_exit_keys0(uint32_t mask);
void text_wind_hot_keys0(uint32_t mask);
KeyCode text_wind_select0(Window& w, MenuList& l);
// A frame without a title in attribute a (the monochrome rule applied).
void frame_draw(int column, int row, int width, int height, const char* title, TextAttribute a);

// Half-width katakana that the letter keys A-N give in kana-lock mode.
extern const uint8_t KANA_OF_LETTER[14];

}  // namespace velm
