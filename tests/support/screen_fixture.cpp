/*
 * Puts the console, toolkit, dialogs, clock and user port into a known state around each test and
 * turns grid cells back into Shift-JIS text. The program under test writes to the global console
 * state, while the scripted device keeps a copy of the frames it is shown. Checks therefore read
 * either the live grid or those recorded frames, which still hold a box that has since closed.
 */
#include "tests/support/screen_fixture.h"

#include "core/sjis/sjis_literal.h"
#include "core/time_values.h"

using velm::operator""_sj;

namespace velm::test {

std::string GridText(const ScreenGrid& g, int row, int col, int width) {
  std::string s;
  for (int x = col; x < col + width && x < SCREEN_COLUMNS; ++x) {
    const Cell& c = g.cells[row][x];
    // The left half already gave both bytes. A range that starts on a right half gets a blank
    // instead, so that later text keeps its offset.
    if (c.half == Cell::RIGHT) {
      if (x == col) s += ' ';
      continue;
    }
    if (c.code >= 0x100) s += static_cast<char>(c.code >> 8);
    s += static_cast<char>(c.code & 0xFF);
  }
  return s;
}

void ScreenTest::SetUp() {
  console_attach(&device);
  toolkit_reset();
  dialog_reset();
  device.keepFrames = true;
  SetUserPort(&port_);
  // A fixed moment that only the script's pauses move, so that the clock redraws row 0
  // only where a test asks for it.
  device.clock = 1700000000;
  SetClockForTesting([this] { return device.clock; });
  console_clear();
  console_state().lastClockSecond = 1700000000;
}

bool ScreenTest::Shown(const std::string& text) const {
  for (const auto& f : device.frames)
    for (int row = 0; row < SCREEN_ROWS; ++row)
      if (GridText(f, row).find(text) != std::string::npos) return true;
  return false;
}

void ScreenTest::TearDown() {
  // The clock function captures this fixture, so it has to go before the fixture does.
  SetClockForTesting(nullptr);
  SetUserPort(nullptr);
  console_attach(nullptr);
  toolkit_reset();
  dialog_reset();
}

std::string ScreenTest::Text(int row, int col, int width) const {
  return GridText(Screen(), row, col, width);
}

// Column first here, whereas Text takes the row first.
TextAttribute ScreenTest::Attr(int col, int row) const { return Screen().cells[row][col].attribute; }

// With no frame recorded, a static grid is returned so that the reference stays valid.
const ScreenGrid& ScreenTest::LastWait() const {
  static ScreenGrid empty;
  return device.frames.empty() ? empty : device.frames.back();
}

void ScreenTest::ExpectHelpPanel(const KeyTable& t) const {
  EXPECT_NE(Text(1).find("ﾍﾙﾌﾟ: "_sj + std::string(t.title)), std::string::npos) << Text(1);
  // At most 19 lines are checked, on rows 2 to 20.
  const std::vector<KeyHelpLine> lines = key_help_lines(t);
  for (size_t i = 0; i < lines.size() && i < 19; ++i)
    EXPECT_NE(Text(2 + static_cast<int>(i)).find(lines[i].keys + " "), std::string::npos) << lines[i].keys;
}

void ScreenTest::FillPattern() {
  for (int row = 0; row < SCREEN_ROWS; ++row) {
    for (int col = 0; col < SCREEN_COLUMNS; ++col) {
      Cell& c = console_state().screen.cells[row][col];
      // Codes run from '!' to 'z'. Row 1, column 2 gives '!' + 9 = '*' and attribute 3 << 5 | 1 =
      // 0x61.
      c.code = static_cast<uint16_t>('!' + (row * 7 + col) % 90);
      c.half = Cell::WHOLE;
      c.attribute = static_cast<TextAttribute>(((row + col) % 8) << 5 | 1 | (col % 3 == 0 ? 4 : 0));
    }
  }
}

}  // namespace velm::test
