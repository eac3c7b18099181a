/*
 * Drawing, key reading and the clock all work on one shared state, g_console. Drawing calls change
 * only its grid, cursor and attribute; nothing is seen until console_flush hands the grid to the
 * device. Key bytes run the other way: the device appends them to a queue, and the readers take
 * them off its front, fetching more when it is empty. A read that has to wait flushes first, so
 * pending drawing appears without a separate call. console_attach resets the whole state and
 * therefore comes before any other use.
 */
#include "ui/console.h"

#include <cstdio>
#include <cstring>
#include <time.h>

#include "core/time_values.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

ConsoleState g_console;

// Shows nothing and has no keys: the device of a console that nobody attached.
class NullDevice : public ConsoleDevice {
 public:
  void Render(const ScreenGrid&, const CursorState&) override {}
  bool FetchKeys(int timeoutMs, KeyQueue*) override {
    if (timeoutMs == 0) return false;
    // With no keyboard an actual wait could never end, so it is broken off by the exception; a
    // poll just finds no key.
    throw KeyboardExhausted();
  }
};
NullDevice g_nullDevice;

ConsoleDevice& Device() { return g_console.device ? *g_console.device : g_nullDevice; }

// The gap from 0xA0 to 0xDF holds the single-byte half-width katakana: 0xB1 fills one cell by
// itself, while 0x82 needs a second byte.
bool IsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The NEC half-width rows, shown in one column although they are double-byte codes.
bool IsOneColumnCode(uint16_t code) { return code >= 0x8540 && code <= 0x869E; }

// Takes the column first although the array is indexed by row first; nothing is checked, so both
// must be on the screen.
Cell& At(ScreenGrid& g, int col, int row) { return g.cells[row][col]; }

// Before a cell is overwritten, the other half of a double-byte character that it is
// part of becomes a blank, so that no half is left without its partner.
void BreakPair(int col, int row) {
  Cell& c = At(g_console.screen, col, row);
  if (c.half == Cell::LEFT && col + 1 < SCREEN_COLUMNS) {
    Cell& r = At(g_console.screen, col + 1, row);
    if (r.half == Cell::RIGHT) { r.code = ' '; r.half = Cell::WHOLE; }
  } else if (c.half == Cell::RIGHT && col > 0) {
    Cell& l = At(g_console.screen, col - 1, row);
    if (l.half == Cell::LEFT) { l.code = ' '; l.half = Cell::WHOLE; }
  }
}

void WriteCell(int col, int row, uint16_t code, Cell::Half half) {
  // Has to run while the cell still holds its old half, which tells where the partner is.
  BreakPair(col, row);
  Cell& c = At(g_console.screen, col, row);
  c.code = code;
  c.half = half;
  c.attribute = g_console.attribute;
}

void FillRow(ScreenGrid& g, int col, int row, int width, char ch, TextAttribute a) {
  for (int x = col; x < col + width; ++x) {
    Cell& c = At(g, x, row);
    // Without the cast a byte above 0x7F would be sign-extended where char is signed: 0xB1 would
    // become 0xFFB1.
    c.code = static_cast<uint8_t>(ch);
    c.half = Cell::WHOLE;
    c.attribute = a;
  }
}

void CopyRow(const ScreenGrid& from, int fromRow, ScreenGrid& to, int toRow, int col, int width) {
  std::memcpy(&to.cells[toRow][col], &from.cells[fromRow][col], sizeof(Cell) * width);
}

// Fetches whatever the device has, waiting up to timeoutMs.
bool FetchInto(int timeoutMs) { return Device().FetchKeys(timeoutMs, &g_console.keys); }

// The queue must not be empty. The modifiers and character stay behind for shift_pressed and
// last_key_character until the next byte is read.
uint8_t PopByte() {
  KeyByte k = g_console.keys.front();
  g_console.keys.pop_front();
  g_console.lastModifiers = k.modifiers;
  g_console.lastCharacter = k.character;
  return k.byte;
}

// Milliseconds until the calendar clock's next second, at least 1.
int MillisecondsToNextSecond() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // At 250 ms into a second this gives 751: the extra millisecond puts the wake-up past the turn
  // of the second, not just before it.
  return static_cast<int>(1000 - now.tv_nsec / 1000000) + 1;
}

void SleepMilliseconds(int ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  // An interrupted nanosleep stores the time left in t, so the next round sleeps only the rest.
  while (nanosleep(&t, &t) != 0) {
  }
}

// Waits for a key, redrawing the clock each second.
void WaitForKey() {
  while (g_console.keys.empty()) {
    // The clock goes into the grid before the flush, so the new time is on show during the wait. A
    // fetch that times out at the next second starts another round.
    update_clock();
    console_flush();
    if (FetchInto(MillisecondsToNextSecond())) break;
  }
}

// Each label is five bytes in Shift-JIS, the length install_function_keys copies; a shorter one
// would be read past its end.
const char* const kFunctionKeyLabels[45] = {
    "f･ 1 "_sj, "f･ 2 "_sj, "f･ 3 "_sj, "f･ 4 "_sj, "f･ 5 "_sj, "f･ 6 "_sj, "f･ 7 "_sj, "f･ 8 "_sj, "f･ 9 "_sj,
    "f･10 "_sj, "f･11 "_sj, "f･12 "_sj, "f･13 "_sj, "f･14 "_sj, "f･15 "_sj, "sf･1 "_sj, "sf･2 "_sj, "sf･3 "_sj,
    "sf･4 "_sj, "sf･5 "_sj, "sf･6 "_sj, "sf･7 "_sj, "sf･8 "_sj, "sf･9 "_sj, "sf･10"_sj, "sf･11"_sj, "sf･12"_sj,
    "sf･13"_sj, "sf･14"_sj, "sf･15"_sj, "cf･1 "_sj, "cf･2 "_sj, "cf･3 "_sj, "cf･4 "_sj, "cf･5 "_sj, "cf･6 "_sj,
    "cf･7 "_sj, "cf･8 "_sj, "cf･9 "_sj, "cf･10"_sj, "cf･11"_sj, "cf･12"_sj, "cf･13"_sj, "cf･14"_sj, "cf･15"_sj};

// Offsets of the three groups of 15 sixteen-byte entries and of the 11 editing keys.
constexpr int kGroupOffsets[3] = {0, 240, 546};
// Two groups of 15 * 16 = 240 bytes fill 0 to 479, the 11 six-byte editing entries 480 to 545, and
// the third group 546 to 785, the end of the table.
constexpr int kEditingKeysOffset = 480;
constexpr uint8_t kGroupCodes[3] = {keybyte::F1, keybyte::SHIFT_F1, keybyte::CTRL_F1};

}  // namespace

ConsoleState& console_state() { return g_console; }

// Queued keys, the save page and both key tables are lost here. The device is not owned and must
// outlive its use; with a null one, Device() falls back to the null device.
void console_attach(ConsoleDevice* device) {
  g_console = ConsoleState{};
  g_console.device = device;
}

void console_init() {
  g_console.attribute = attr::NORMAL;
  g_console.cursor.shown = true;
  g_console.functionKeyLineShown = true;
}

void console_clear() {
  for (int row = 0; row < SCREEN_ROWS; ++row)
    FillRow(g_console.screen, 0, row, SCREEN_COLUMNS, ' ', g_console.attribute);
  g_console.cursor.column = 0;
  g_console.cursor.row = 0;
}

void set_attribute(TextAttribute a) { g_console.attribute = a; }
TextAttribute get_attribute() { return g_console.attribute; }
void reset_attribute() { g_console.attribute = attr::NORMAL; }
void set_colour(uint8_t colourBits) {
  // WHITE_REVERSE (0xE5) with colour 0xA0 becomes 0xA5: the flags 0x05 stay and only the top three
  // bits change.
  g_console.attribute = (g_console.attribute & ~attr::COLOUR_MASK) | (colourBits & attr::COLOUR_MASK);
}

void set_cursor(int col, int row) {
  if (col < 0 || col >= SCREEN_COLUMNS || row < 0 || row >= SCREEN_ROWS) return;
  g_console.cursor.column = col;
  g_console.cursor.row = row;
}

void put_text(const char* text) {
  CursorState& cur = g_console.cursor;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) {
    // A lead byte right before the terminator is taken as a single byte, so p never steps over the
    // final zero.
    if (IsLeadByte(p[0]) && p[1] != 0) {
      uint16_t code = static_cast<uint16_t>(p[0] << 8 | p[1]);
      ++p;
      if (IsOneColumnCode(code)) {
        if (cur.column < SCREEN_COLUMNS) WriteCell(cur.column++, cur.row, code, Cell::WHOLE);
      } else if (cur.column + 1 < SCREEN_COLUMNS) {
        // The left half goes first: if it lands on an old pair, BreakPair turns that pair's right
        // cell into a blank. The second write then finds no old half there and leaves the new left
        // half alone.
        WriteCell(cur.column, cur.row, code, Cell::LEFT);
        WriteCell(cur.column + 1, cur.row, code, Cell::RIGHT);
        cur.column += 2;
      } else {
        // Column 80 also stops the rest of the text; otherwise a following single-byte character
        // would slip into column 79.
        cur.column = SCREEN_COLUMNS;  // a character that does not fit is not written
      }
    } else if (cur.column < SCREEN_COLUMNS) {
      WriteCell(cur.column++, cur.row, p[0], Cell::WHOLE);
    }
  }
}

// Neither this nor the other rectangle calls clip, so the whole rectangle must lie on the screen.
void clear_rect(int col, int row, int width, int height, char ch) {
  for (int y = row; y < row + height; ++y)
    FillRow(g_console.screen, col, y, width, ch, g_console.attribute);
}

void paint_rect(int col, int row, int width, int height, TextAttribute a) {
  for (int y = row; y < row + height; ++y)
    for (int x = col; x < col + width; ++x) At(g_console.screen, x, y).attribute = a;
}

void scroll_rect_up(int col, int row, int width, int height, char ch) {
  // Going from the top down, each row is copied before it is overwritten: for rows 5 to 8, 6 goes
  // to 5, 7 to 6, 8 to 7, and row 8 is then filled.
  for (int y = row; y < row + height - 1; ++y)
    CopyRow(g_console.screen, y + 1, g_console.screen, y, col, width);
  if (ch != 0) FillRow(g_console.screen, col, row + height - 1, width, ch, g_console.attribute);
}

void scroll_rect_down(int col, int row, int width, int height, char ch) {
  // Runs from the bottom up for the same reason; the other direction would repeat the top row all
  // the way down.
  for (int y = row + height - 1; y > row; --y)
    CopyRow(g_console.screen, y - 1, g_console.screen, y, col, width);
  if (ch != 0) FillRow(g_console.screen, col, row, width, ch, g_console.attribute);
}

// There is one save page and cells keep their position on it, so saving an overlapping rectangle
// replaces what was saved there before.
void save_rect(int col, int row, int width, int height) {
  for (int y = row; y < row + height; ++y)
    CopyRow(g_console.screen, y, g_console.savePage, y, col, width);
}

void restore_rect(int col, int row, int width, int height) {
  for (int y = row; y < row + height; ++y)
    CopyRow(g_console.savePage, y, g_console.screen, y, col, width);
}

void show_cursor(int on) { g_console.cursor.shown = on != 0; }
int cursor_shown() { return g_console.cursor.shown ? 1 : 0; }
void set_cursor_shape(int underline) { g_console.cursor.underline = underline == 1; }

void beep(int on) {
  if (on) Device().Bell();
}
void key_click() {}
void beep_for(int) { Device().Bell(); }

void install_function_keys() {
  // A second call without restore_function_keys in between would save the program's own table as
  // the system's.
  std::memcpy(g_console.savedKeyTable, g_console.systemKeyTable, sizeof g_console.savedKeyTable);
  uint8_t table[786] = {};
  for (int g = 0; g < 3; ++g) {
    for (int j = 0; j < 15; ++j) {
      uint8_t* entry = table + kGroupOffsets[g] + 16 * j;
      entry[0] = 0xFE;
      std::memcpy(entry + 1, kFunctionKeyLabels[g * 15 + j], 5);
      entry[6] = keybyte::PREFIX;
      // For g = 1 and j = 2 the entry starts at 240 + 32 = 272 and ends its key bytes with 0xFF
      // 0x32, the pair that read_key returns as 0x7F32, SHIFT+f･3.
      entry[7] = static_cast<uint8_t>(kGroupCodes[g] + j);
    }
  }
  for (int i = 0; i < 11; ++i) {
    uint8_t* entry = table + kEditingKeysOffset + 6 * i;
    entry[0] = keybyte::PREFIX;
    // The codes run without a gap from ROLL_UP (0x61) to SHIFT_HOME_CLR (0x6B), so i = 4 gives UP,
    // 0x65.
    entry[1] = static_cast<uint8_t>(keybyte::ROLL_UP + i);
  }
  std::memcpy(g_console.systemKeyTable, table, sizeof table);
}

void restore_function_keys() {
  std::memcpy(g_console.systemKeyTable, g_console.savedKeyTable, sizeof g_console.savedKeyTable);
}

void hide_function_key_line(bool hide) { g_console.functionKeyLineShown = !hide; }

bool key_waiting() {
  if (g_console.keys.empty()) FetchInto(0);
  return !g_console.keys.empty();
}

KeyCode read_key(int poll) {
  update_clock();
  if (poll == 1) {
    console_flush();
    if (!key_waiting()) return 0;
  } else {
    WaitForKey();
  }
  uint8_t b = PopByte();
  if (b == keybyte::PREFIX) {
    // The code byte may not have been fetched yet; it is waited for even with poll 1, since a
    // prefix alone is no key. 0xFF then 0x21 gives 0x7F21, key::F1.
    if (g_console.keys.empty()) WaitForKey();
    return static_cast<KeyCode>(key::SPECIAL | PopByte());
  }
  return b;
}

uint8_t read_raw_byte() {
  // A byte already typed is taken at once; only a real wait shows the screen and keeps
  // the clock running.
  while (!key_waiting()) {
    update_clock();
    console_flush();
    FetchInto(MillisecondsToNextSecond());
  }
  return PopByte();
}

// The clock is not redrawn here; a caller that wants it running has to wait in short steps and
// call update_clock between them.
bool wait_for_key(int timeoutMs) {
  if (!g_console.keys.empty()) return true;
  console_flush();
  FetchInto(timeoutMs);
  return !g_console.keys.empty();
}

int milliseconds_to_next_second() { return MillisecondsToNextSecond(); }

uint8_t read_console_byte() {
  update_clock();
  WaitForKey();
  return PopByte();
}

void keep_unmapped_characters(bool keep) { Device().KeepUnmappedCharacters(keep); }
char32_t last_key_character() { return g_console.lastCharacter; }

// key_waiting refills the emptied queue, so keys still held by the device go too; the loop ends
// when a fetch brings none.
void flush_keys() {
  while (key_waiting()) g_console.keys.clear();
}

int shift_pressed(int mask) {
  int state = g_console.lastModifiers | Device().LockState();
  return (state & mask) ? 1 : 0;
}

std::string clock_text() {
  CivilTime c = LocalClockNow();
  char text[40];
  // With a two-byte weekday name the text is 19 columns wide and exactly fills columns 61 to 79. A
  // weekday outside 0 to 6 takes entry 7.
  std::snprintf(text, sizeof text, "%2d/%2d(%s) %2d:%02d:%02d ", c.month, c.day,
                WEEKDAY_NAMES[(c.weekday >= 0 && c.weekday <= 6) ? c.weekday : 7], c.hour,
                c.minute, c.second);
  return text;
}

void update_clock() {
  if (!g_console.keys.empty()) return;
  long now = static_cast<long>(ClockSeconds());
  // After console_attach the stored second is 0, so the first call draws. console_clear does not
  // reset it, so a wiped clock returns only when the second changes.
  if (now == g_console.lastClockSecond) return;
  g_console.lastClockSecond = now;
  // The cursor and the attribute are put back: an editor waiting for a key keeps its
  // cursor in its field, and what it writes next keeps its colour.
  const CursorState cursor = g_console.cursor;
  const TextAttribute attribute = g_console.attribute;
  set_cursor(61, 0);
  set_attribute(g_console.quietClock ? attr::NORMAL : attr::WHITE_REVERSE);
  put_text(clock_text().c_str());
  // Set directly because set_cursor ignores column 80, where a full row leaves the cursor; it
  // would then stay behind the clock.
  g_console.cursor.column = cursor.column;
  g_console.cursor.row = cursor.row;
  set_attribute(attribute);
}

void wait_seconds(int n) {
  time_t start = ClockSeconds();
  console_flush();
  // Turns of the second are counted, not elapsed time: started at 10.7 s with n = 2, the wait ends
  // just after 12.0 s.
  while (ClockSeconds() - start < n)
    SleepMilliseconds(MillisecondsToNextSecond());
}

void pause_loop(int count) {
  console_flush();
  SleepMilliseconds(count);
}

void console_flush() { Device().Render(g_console.screen, g_console.cursor); }

void console_start_program_screen() {
  Device().Start();
  console_clear();
  flush_keys();
  // Must precede the second clear, which then fills with the normal attribute, and the two calls
  // after it, because console_init turns the cursor and function-key line on.
  console_init();
  console_clear();
  show_cursor(0);
  hide_function_key_line(true);
  install_function_keys();
}

void console_end_program_screen() {
  flush_keys();
  restore_function_keys();
  console_clear();
  console_init();
  // The blank screen with its cursor shown has to reach the device before End gives the terminal
  // back.
  console_flush();
  Device().End();
}

}  // namespace velm
