#pragma once
// The 80 x 25 text screen of the program, its save page, cursor, beeper, clock and
// keyboard. Everything above this layer draws and reads keys only through these calls;
// the grid lives in memory here and a ConsoleDevice shows it (a terminal in the program,
// a scripted keyboard in tests).

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>

namespace velm {

constexpr int SCREEN_COLUMNS = 80;  // the screen's width
constexpr int SCREEN_ROWS = 25;     // and height

using KeyCode = uint16_t;       // a key as read_key returns it
using TextAttribute = uint8_t;  // colour bits 0xE0 and the attr flags of a cell

// Key codes of read_key beyond the typed bytes.
namespace key {
constexpr KeyCode BS = 8, TAB = 9, RETURN = 13, ESC = 27;
constexpr KeyCode CTRL_U = 0x15;
constexpr KeyCode F1 = 0x7F21;        // f･1 .. f･15: F1 + 0 .. 14
constexpr KeyCode SHIFT_F1 = 0x7F30;  // SHIFT+f･1 .. f･15
constexpr KeyCode CTRL_F1 = 0x7F3F;   // CTRL+f･1 .. f･15
constexpr KeyCode ROLL_UP = 0x7F61, ROLL_DOWN = 0x7F62, INS = 0x7F63, DEL = 0x7F64;
constexpr KeyCode UP = 0x7F65, LEFT = 0x7F66, RIGHT = 0x7F67, DOWN = 0x7F68;
constexpr KeyCode HOME_CLR = 0x7F69, HELP = 0x7F6A, SHIFT_HOME_CLR = 0x7F6B;
constexpr KeyCode SPECIAL = 0x7F00;  // a special key's code byte is added to this
}  // namespace key

// f･n, SHIFT+f･n and CTRL+f･n (n from 1 to 15) as read_key returns them.
constexpr KeyCode FKey(int n) { return static_cast<KeyCode>(key::F1 + n - 1); }
constexpr KeyCode ShiftFKey(int n) { return static_cast<KeyCode>(key::SHIFT_F1 + n - 1); }
constexpr KeyCode CtrlFKey(int n) { return static_cast<KeyCode>(key::CTRL_F1 + n - 1); }

// The code byte that follows 0xFF in the console's byte stream for each special key.
namespace keybyte {
constexpr uint8_t PREFIX = 0xFF;
constexpr uint8_t F1 = 0x21, SHIFT_F1 = 0x30, CTRL_F1 = 0x3F;
constexpr uint8_t ROLL_UP = 0x61, ROLL_DOWN = 0x62, INS = 0x63, DEL = 0x64, UP = 0x65,
                  LEFT = 0x66, RIGHT = 0x67, DOWN = 0x68, HOME_CLR = 0x69, HELP = 0x6A,
                  SHIFT_HOME_CLR = 0x6B;
}  // namespace keybyte

// Shift-state bits of shift_pressed.
namespace shift {
constexpr int SHIFT = 0x01, CAPS = 0x02, KANA = 0x04, GRPH = 0x08, CTRL = 0x10;
}

// Cell attributes: the flags, the colour bits, and the colours and roles the program uses.
namespace attr {
constexpr TextAttribute VISIBLE = 0x01, BLINK = 0x02, REVERSE = 0x04, UNDERLINE = 0x08;
constexpr TextAttribute COLOUR_MASK = 0xE0;  // green, red and blue, from the top bit
// Colours: white text, yellow text, and the reverse colours of bars and boxes.
constexpr TextAttribute NORMAL = 0xE1, YELLOW_TEXT = 0xC1, WHITE_REVERSE = 0xE5, YELLOW_REVERSE = 0xC5,
                        GREEN_REVERSE = 0x85, MAGENTA_REVERSE = 0x65, RED_REVERSE = 0x45;
// By role: the command bars of rows 23 and 24, a bar slot marked while its operation
// runs, the error box, and the notice boxes (the wait box among them).
constexpr TextAttribute COMMAND_BAR = 0xA4, COMMAND_BAR2 = 0xA0, MARKED_SLOT = 0xC4, ERROR_BOX = 0x40,
                        NOTICE_BOX = 0xA0;
// The frames and text of the input boxes and settings panels, and a current field or row.
constexpr TextAttribute PANEL = 0xA5, CURRENT = YELLOW_REVERSE;
// The alarm on row 22 and the box of a program error.
constexpr TextAttribute ALARM = RED_REVERSE;
// Colour bits alone, for set_colour: the title bar's program name, version and credit.
constexpr TextAttribute TITLE_NAME = 0xA0, TITLE_VERSION = 0xC0, TITLE_CREDIT = 0xE0;
}  // namespace attr

// One cell: a single-byte character, a one-column double-byte code (the NEC half-width
// rows 0x8540-0x869E, among them the frame characters), or one half of a two-column
// double-byte character (both halves hold the whole code).
struct Cell {
  enum Half : uint8_t { WHOLE = 0, LEFT = 1, RIGHT = 2 };  // which part of its character
  uint16_t code = ' ';
  TextAttribute attribute = attr::NORMAL;
  Half half = WHOLE;
  bool operator==(const Cell&) const = default;
};

// The 80 x 25 cells of a screen page.
struct ScreenGrid {
  Cell cells[SCREEN_ROWS][SCREEN_COLUMNS];
  bool operator==(const ScreenGrid&) const = default;
};

// Where the cursor is and how it looks.
struct CursorState {
  int column = 0, row = 0;  // column may be 80 after writing up to the row's end
  bool shown = true;
  bool underline = true;  // thin cursor (insert mode) or full block
};

// One byte of the keyboard stream with the modifiers that came with its key.
struct KeyByte {
  uint8_t byte;
  uint8_t modifiers;  // shift-state bits
  // A typed character that Shift-JIS lacks, when the device was asked to keep them: the
  // byte is then "?".
  char32_t character = 0;
};
using KeyQueue = std::deque<KeyByte>;  // the bytes typed and not yet read

// What shows the grid and delivers keys.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  virtual void Start() {}  // takes over the terminal for the program's screen
  virtual void End() {}    // and gives it back
  // Shows the grid; a device sends only what changed since the last call.
  virtual void Render(const ScreenGrid& grid, const CursorState& cursor) = 0;
  // Appends decoded key bytes to `keys`; waits up to timeoutMs (-1: without limit, 0: do
  // not wait) until at least one arrives. Returns whether any was added.
  virtual bool FetchKeys(int timeoutMs, KeyQueue* keys) = 0;
  virtual void Bell() {}  // the beep
  // Shift-state bits that do not come with keys (a CAPS lock stand-in).
  virtual int LockState() const { return 0; }
  // Whether typed characters that Shift-JIS lacks come as "?" with the character (a
  // field that keeps UTF-8) instead of being dropped.
  virtual void KeepUnmappedCharacters(bool) {}
};

// Thrown by a scripted keyboard that has run out of keys while the program waits.
struct KeyboardExhausted : std::runtime_error {
  KeyboardExhausted() : std::runtime_error("scripted keyboard ran out of keys") {}
};

// The console state: one instance for the whole program.
struct ConsoleState {
  ScreenGrid screen;
  ScreenGrid savePage;
  CursorState cursor;
  TextAttribute attribute = attr::NORMAL;
  long lastClockSecond = 0;
  bool quietClock = false;  // the settings' quiet-screen flag: clock in NORMAL, not WHITE_REVERSE
  bool functionKeyLineShown = true;
  KeyQueue keys;
  uint8_t lastModifiers = 0;
  char32_t lastCharacter = 0;  // the character of the byte read last, as KeyByte has it
  uint8_t systemKeyTable[786] = {};
  uint8_t savedKeyTable[786] = {};
  ConsoleDevice* device = nullptr;
};

ConsoleState& console_state();  // the one console of the program
// Puts the state back to a fresh start and attaches `device` (tests and start-up).
void console_attach(ConsoleDevice* device);

// Screen output. Texts are written with the current attribute from the cursor on.
void console_init();  // the normal attribute, the cursor shown, the function-key line on
void console_clear();  // every cell a blank in the current attribute; the cursor home
void set_attribute(TextAttribute a);  // the attribute of what is written from now on
TextAttribute get_attribute();         // the attribute in force
void reset_attribute();                // attr::NORMAL again
void set_colour(uint8_t colourBits);   // the colour bits changed, the flags kept
void set_cursor(int col, int row);     // the cursor moved (a place off the screen is ignored)
// Writes a text at the cursor and moves it on; a character that does not fit before the
// row's end is not written (the row does not wrap).
void put_text(const char* text);
// A rectangle filled with ch in the current attribute.
void clear_rect(int col, int row, int width, int height, char ch);
// The cells of a rectangle given attribute a, their characters kept.
void paint_rect(int col, int row, int width, int height, TextAttribute a);
// A rectangle's rows moved up (down) by one; the row that comes free is filled with ch
// (left as it was when ch is 0).
void scroll_rect_up(int col, int row, int width, int height, char ch);
void scroll_rect_down(int col, int row, int width, int height, char ch);
// A rectangle kept on the save page, and put back from it.
void save_rect(int col, int row, int width, int height);
void restore_rect(int col, int row, int width, int height);
void show_cursor(int on);  // shown (non-zero) or hidden
int cursor_shown();  // 1 when the cursor is shown, else 0
void set_cursor_shape(int underline);  // 1: the thin cursor; anything else: the block
void beep(int on);  // a beep when on is non-zero
void key_click();   // the key click: a terminal has none
void beep_for(int count);  // one beep, whatever its length
// The program's function-key table in place of the system's (kept to be put back).
void install_function_keys();
void restore_function_keys();  // the system's table back
void hide_function_key_line(bool hide);  // the function-key line of the system hidden or shown

// Keyboard.
// The next key, with the clock running while it waits: a typed byte or key::SPECIAL | the
// code byte of a special key. With poll 1 it does not wait and gives 0 when none is there.
KeyCode read_key(int poll);
// One byte of the console's stream (special keys as 0xFF and a code byte); waits, with
// the clock running.
uint8_t read_console_byte();
// The same for the line editors: a byte already waiting is returned at once, without
// showing the screen or redrawing the clock.
uint8_t read_raw_byte();
// Shows the screen and waits up to timeoutMs for a key; whether one is waiting.
bool wait_for_key(int timeoutMs);
// Milliseconds until the calendar clock's next second.
int milliseconds_to_next_second();
bool key_waiting();  // whether a key byte waits (fetched without waiting)
void flush_keys();   // the keys typed ahead thrown away
// While `keep` is on, a typed character that Shift-JIS lacks comes as "?", and
// last_key_character() gives it (0 for any other byte).
void keep_unmapped_characters(bool keep);
char32_t last_key_character();
// 1 when any of the shift-state bits of `mask` came with the last key (or are locked), else 0.
int shift_pressed(int mask);

// Time.
// The clock at row 0, column 61, redrawn when its second changed and no key waits.
void update_clock();
std::string clock_text();  // the text update_clock writes, for the current moment
void wait_seconds(int n);  // the screen shown, then n seconds of the clock waited
void pause_loop(int count);  // the screen shown, then `count` milliseconds slept

// Shows the grid now (read_key does this before it waits).
void console_flush();

// The start and end steps of the program's screen.
void console_start_program_screen();  // the terminal taken, the screen cleared, the keys installed
void console_end_program_screen();    // the keys put back, the screen cleared, the terminal given back

}  // namespace velm
