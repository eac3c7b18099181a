#pragma once
// A console on the in-memory grid with a scripted keyboard, and ways to read the grid.

#include <gtest/gtest.h>

#include <string>

#include "ui/console.h"
#include "ui/dialog.h"
#include "ui/key_table.h"
#include "ui/scripted_device.h"
#include "ui/screen_user_port.h"
#include "ui/window.h"

namespace velm::test {

// The Shift-JIS text of cells [col, col + width) of a grid row.
std::string GridText(const ScreenGrid& g, int row, int col = 0, int width = SCREEN_COLUMNS);

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Text(int row, int col = 0, int width = SCREEN_COLUMNS) const;
  TextAttribute Attr(int col, int row) const;
  const ScreenGrid& Screen() const { return console_state().screen; }
  // The grid as it was when the program last waited for a key.
  const ScreenGrid& LastWait() const;
  // Whether `text` was on some row of some frame the device was shown.
  bool Shown(const std::string& text) const;
  // Fills every cell with a pattern of characters and attributes.
  void FillPattern();
  // Whether the HELP panel of `t` is on the grid: its title on row 1, its lines' keys below.
  void ExpectHelpPanel(const KeyTable& t) const;

  ScriptedDevice device;

 private:
  ScreenUserPort port_;
};

}  // namespace velm::test
