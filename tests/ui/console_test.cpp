/*
 * Checks the console layer at the level of single cells: text output, cursor, attributes,
 * rectangles, keys, clock, function key table and bell. The tests call the console functions and
 * then look at the global console_state(), which the fixture clears beforehand. Input comes from a
 * scripted device that tells two kinds of key apart: one pushed with PushKey arrives when the
 * program waits, one pushed with PushTypedAhead is already there. Since the console is global, the
 * device and the test clock are detached after each test.
 */
#include "ui/console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "core/time_values.h"
#include "ui/scripted_device.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_attach(&device);
    console_clear();
  }
  void TearDown() override {
    // The clock test installs a function that refers to its own local variable, so it must not
    // stay installed for the next test.
    SetClockForTesting(nullptr);
    console_attach(nullptr);
  }
  // Column first, although the grid is indexed by row first.
  const Cell& At(int col, int row) { return console_state().screen.cells[row][col]; }
  // A double-byte character yields both bytes at its left half and none at its right, so the
  // length in bytes equals the columns covered. A one-column cell with a two-byte code makes the
  // text longer.
  std::string RowText(int row, int col, int width) {
    std::string s;
    for (int x = col; x < col + width; ++x) {
      const Cell& c = At(x, row);
      if (c.half == Cell::RIGHT) continue;
      if (c.code >= 0x100) s += static_cast<char>(c.code >> 8);
      s += static_cast<char>(c.code & 0xFF);
    }
    return s;
  }
  ScriptedDevice device;
};

TEST_F(ConsoleTest, PutTextPairsDoubleByteCharacters) {
  set_cursor(0, 3);
  set_attribute(0xC5);
  // A takes column 0, the kanji columns 1 and 2, B column 3, which leaves the cursor at 4. Both
  // halves of the kanji hold its full code and differ only in the half mark.
  put_text("A漢B"_sj);
  EXPECT_EQ(At(0, 3).code, 'A');
  EXPECT_EQ(At(1, 3).code, 0x8ABF);
  EXPECT_EQ(At(1, 3).half, Cell::LEFT);
  EXPECT_EQ(At(2, 3).code, 0x8ABF);
  EXPECT_EQ(At(2, 3).half, Cell::RIGHT);
  EXPECT_EQ(At(3, 3).code, 'B');
  EXPECT_EQ(At(3, 3).attribute, 0xC5);
  EXPECT_EQ(console_state().cursor.column, 4);

  // A frame character of the NEC half-width rows takes one column.
  set_cursor(10, 3);
  put_text("\x86\x52\x86\x44");
  EXPECT_EQ(At(10, 3).code, 0x8652);
  EXPECT_EQ(At(10, 3).half, Cell::WHOLE);
  EXPECT_EQ(At(11, 3).code, 0x8644);
  EXPECT_EQ(console_state().cursor.column, 12);

  // Writing over one half leaves no orphan: the other half becomes a blank.
  set_cursor(2, 3);
  put_text("x");
  EXPECT_EQ(At(1, 3).code, ' ');
  EXPECT_EQ(At(1, 3).half, Cell::WHOLE);

  // A double-byte character does not fit in the last column and is not written.
  set_cursor(79, 4);
  put_text("漢"_sj);
  EXPECT_EQ(At(79, 4).code, ' ');
  // The cursor still moves on to 80, one past the last column, although nothing was written.
  EXPECT_EQ(console_state().cursor.column, 80);
}

TEST_F(ConsoleTest, SetCursorIgnoresPositionsOutsideTheScreen) {
  set_cursor(5, 6);
  // One bad coordinate is enough for the whole move to be dropped; neither value is clamped.
  // Column 79 and row 24 are the last valid ones.
  for (auto [col, row] : {std::pair{80, 0}, {0, 25}, {-1, 0}, {0, -1}}) {
    set_cursor(col, row);
    EXPECT_EQ(console_state().cursor.column, 5);
    EXPECT_EQ(console_state().cursor.row, 6);
  }
  set_cursor(79, 24);
  EXPECT_EQ(console_state().cursor.column, 79);
}

TEST_F(ConsoleTest, AttributesAndColour) {
  EXPECT_EQ(get_attribute(), 0xE1);
  set_attribute(0x0F);
  // Only the colour part is replaced: 0x0F with colour 0x40 becomes 0x4F.
  set_colour(0x40);
  EXPECT_EQ(get_attribute(), 0x4F);
  reset_attribute();
  EXPECT_EQ(get_attribute(), 0xE1);
}

TEST_F(ConsoleTest, RectangleOperations) {
  for (int row = 0; row < 4; ++row) {
    set_cursor(0, row);
    char text[8];
    std::snprintf(text, sizeof text, "row%dX", row);
    put_text(text);
  }
  // The arguments are column, row, width and height. Painting changes attributes and leaves the
  // characters, and column 4 lies just outside a width of 4.
  paint_rect(0, 0, 4, 1, 0x45);
  EXPECT_EQ(At(0, 0).attribute, 0x45);
  EXPECT_EQ(At(0, 0).code, 'r');
  EXPECT_EQ(At(4, 0).attribute, 0xE1);

  // Saved after the painting, so the restore further down has to bring back attribute 0x45 as well
  // as the text.
  save_rect(0, 0, 4, 4);
  // Scrolling up without a fill character leaves the bottom row as it was.
  scroll_rect_up(0, 0, 4, 4, 0);
  EXPECT_EQ(RowText(0, 0, 4), "row1");
  EXPECT_EQ(RowText(2, 0, 4), "row3");
  EXPECT_EQ(RowText(3, 0, 4), "row3");
  EXPECT_EQ(At(4, 0).code, 'X');  // outside the rectangle: untouched
  set_attribute(0xA5);
  // The rows held row1, row2, row3, row3 and now hold a blank row, row1, row2, row3. The freed row
  // takes the fill character and the current attribute.
  scroll_rect_down(0, 0, 4, 4, ' ');
  EXPECT_EQ(RowText(0, 0, 4), "    ");
  EXPECT_EQ(At(0, 0).attribute, 0xA5);
  EXPECT_EQ(RowText(1, 0, 4), "row1");
  scroll_rect_up(0, 0, 4, 4, ' ');
  EXPECT_EQ(RowText(3, 0, 4), "    ");

  restore_rect(0, 0, 4, 4);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(RowText(row, 0, 4), "row" + std::to_string(row));
  EXPECT_EQ(At(0, 0).attribute, 0x45);

  set_attribute(0x25);
  // Columns 1 and 2 of rows 1 and 2 are cleared, so "row1" keeps its first and last character.
  clear_rect(1, 1, 2, 2, ' ');
  EXPECT_EQ(RowText(1, 0, 4), "r  1");
  EXPECT_EQ(At(1, 2).attribute, 0x25);
}

TEST_F(ConsoleTest, ReadKeyFoldsSpecialKeysAndPassesBytes) {
  EXPECT_EQ(read_key(1), 0);  // nothing typed: no wait
  device.PushKey(0x7F21);
  device.PushKey(0x7F6A);
  // These bytes come back one per call, unlike the special keys above, which arrive as a single
  // code.
  device.PushText("\xFE\xA5漢"_sj);
  EXPECT_EQ(read_key(0), 0x7F21);
  EXPECT_EQ(read_key(1), 0);  // a scripted key is typed only while the program waits
  EXPECT_EQ(read_key(0), 0x7F6A);
  EXPECT_EQ(read_key(0), 0xFE);
  EXPECT_EQ(read_key(0), 0xA5);
  EXPECT_EQ(read_key(0), 0x8A);  // lead byte first
  EXPECT_EQ(read_key(0), 0xBF);
  // An exhausted script throws, so a program that reads one key too many fails its test and does
  // not hang.
  EXPECT_THROW(read_key(0), KeyboardExhausted);  // waiting: it would block for a key
}

// The SHIFT state changes only as each key is read, while CAPS is seen at once from the device
// without another key.
TEST_F(ConsoleTest, ShiftStateComesWithTheLastKeyAndTheLock) {
  device.PushKey(key::UP, shift::SHIFT);
  device.PushKey(key::DOWN);
  read_key(0);
  EXPECT_EQ(shift_pressed(shift::SHIFT), 1);
  EXPECT_EQ(shift_pressed(shift::CTRL), 0);
  read_key(0);
  EXPECT_EQ(shift_pressed(shift::SHIFT), 0);
  device.lockState = shift::CAPS;
  EXPECT_EQ(shift_pressed(shift::CAPS), 1);
}

TEST_F(ConsoleTest, FlushKeysDiscardsEverything) {
  // The three typed-ahead keys are there to be discarded; 'c' is typed only at the next wait and
  // so survives the flush.
  for (KeyCode k : {KeyCode('a'), KeyCode('b'), key::F1}) device.PushTypedAhead(k);
  device.PushKey('c');
  flush_keys();
  EXPECT_EQ(read_key(1), 0);
  EXPECT_EQ(read_key(0), 'c');
}

// Builds the moment from local calendar fields, so that the clock shows the same digits in
// whatever time zone the tests run. A tm_isdst of -1 leaves the question of summer time to mktime.
time_t LocalMoment(int year, int month, int day, int hour, int minute, int second) {
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

TEST_F(ConsoleTest, ClockFillsColumns61To79) {
  time_t moment = LocalMoment(2026, 12, 31, 23, 59, 59);
  SetClockForTesting([&] { return moment; });
  set_cursor(3, 3);
  update_clock();
  EXPECT_EQ(RowText(0, 61, 19), "12/31(木) 23:59:59 "_sj);
  EXPECT_EQ(At(61, 0).attribute, 0xE5);
  EXPECT_EQ(At(79, 0).code, ' ');
  EXPECT_EQ(At(79, 0).attribute, 0xE5);
  EXPECT_EQ(At(60, 0).attribute, 0xE1);
  // The cursor and the attribute are where they were.
  EXPECT_EQ(console_state().cursor.column, 3);
  EXPECT_EQ(console_state().cursor.row, 3);
  EXPECT_EQ(get_attribute(), 0xE1);

  // Same second: not drawn again.
  paint_rect(61, 0, 19, 1, 0x45);
  update_clock();
  EXPECT_EQ(At(61, 0).attribute, 0x45);
  // A new second while a key waits: not drawn either, the key comes first.
  moment += 1;
  device.PushTypedAhead('a');
  key_waiting();
  update_clock();
  EXPECT_EQ(At(61, 0).attribute, 0x45);
  // Taking the key lets the clock draw again; with quietClock set it uses 0xE1 in place of 0xE5.
  read_key(0);
  console_state().quietClock = true;
  update_clock();
  EXPECT_EQ(RowText(0, 61, 19), " 1/ 1(金)  0:00:00 "_sj);
  EXPECT_EQ(At(61, 0).attribute, 0xE1);
}

TEST_F(ConsoleTest, FunctionKeyTableIsInstalledAndRestoredByteForByte) {
  ConsoleState& s = console_state();
  // Neighbouring bytes differ, so a restore that is shifted or incomplete would show.
  for (int i = 0; i < 786; ++i) s.systemKeyTable[i] = static_cast<uint8_t>(i * 7);
  uint8_t before[786];
  std::memcpy(before, s.systemKeyTable, sizeof before);

  install_function_keys();
  const uint8_t f1[8] = {0xFE, 'f', 0xA5, ' ', '1', ' ', 0xFF, 0x21};
  EXPECT_EQ(std::memcmp(s.systemKeyTable, f1, 8), 0);
  EXPECT_EQ(s.systemKeyTable[8], 0);
  const uint8_t sf10[8] = {0xFE, 's', 'f', 0xA5, '1', '0', 0xFF, 0x39};
  // The first two blocks have 15 entries of 16 bytes each, at 0 and 240. Eleven entries of 6 bytes
  // follow at 480, and the last block starts at 480 + 66 = 546. Its fifteenth entry, at 770, ends
  // exactly at the table's 786 bytes.
  EXPECT_EQ(std::memcmp(s.systemKeyTable + 240 + 16 * 9, sf10, 8), 0);
  const uint8_t cf15[8] = {0xFE, 'c', 'f', 0xA5, '1', '5', 0xFF, 0x4D};
  EXPECT_EQ(std::memcmp(s.systemKeyTable + 546 + 16 * 14, cf15, 8), 0);
  EXPECT_EQ(s.systemKeyTable[480 + 6 * 3], 0xFF);      // DEL
  EXPECT_EQ(s.systemKeyTable[480 + 6 * 3 + 1], 0x64);
  EXPECT_EQ(s.systemKeyTable[480 + 6 * 10 + 1], 0x6B);  // SHIFT+HOME/CLR

  restore_function_keys();
  EXPECT_EQ(std::memcmp(s.systemKeyTable, before, sizeof before), 0);
}

TEST_F(ConsoleTest, StartAndEndSequence) {
  // Starting hides the cursor and the function key line; ending has to bring both back.
  console_start_program_screen();
  EXPECT_EQ(cursor_shown(), 0);
  EXPECT_FALSE(console_state().functionKeyLineShown);
  console_end_program_screen();
  EXPECT_EQ(cursor_shown(), 1);
  EXPECT_TRUE(console_state().functionKeyLineShown);
  EXPECT_GT(device.renders, 0);
}

TEST_F(ConsoleTest, BeeperRingsTheBell) {
  beep(1);
  beep(0);
  key_click();
  beep_for(3);
  // The four calls together give two rings, not four.
  EXPECT_EQ(device.bells, 2);
}

}  // namespace
}  // namespace velm
