/*
 * Checks that ten whole screens can be stacked and come back last in, first out, and that a push
 * onto a full stack or a pop from an empty one returns -1 with a message.
 */
#include "screens/screen_stack.h"

#include <cstdio>
#include <string>

#include "storage/record_store.h"
#include "tests/support/store_fixture.h"
#include "ui/screen_lines.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

using ScreenStackTest = test::StoreTest;

TEST_F(ScreenStackTest, TenScreensKeptAndPutBack) {
  std::string message;
  ASSERT_EQ(PrepareRecordStore(1, &message), 0);
  ASSERT_EQ(AllocateRecordStore(), 0);
  for (int level = 0; level < 10; ++level) {
    set_cursor(0, 5);
    // Text and attribute both differ per level, 0x21 up to 0x33, so a screen restored out of order
    // would show.
    set_attribute(static_cast<TextAttribute>(0x21 + level * 2));
    char text[16];
    std::snprintf(text, sizeof text, "画面%d"_sj, level);
    put_text(text);
    ASSERT_EQ(PushScreen(), 0) << level;
  }
  device.PushKey('y');
  EXPECT_EQ(PushScreen(), -1);
  EXPECT_NE(test::GridText(LastWait(), 11).find("EMS GET ERROR!(over)"), std::string::npos);
  for (int level = 9; level >= 0; --level) {
    // Blanks the row first, so that a match below can come from PopScreen alone.
    clear_rect(0, 5, 80, 1, ' ');
    ASSERT_EQ(PopScreen(), 0);
    EXPECT_EQ(Text(5, 0, 5), "画面"_sj + std::to_string(level));
    EXPECT_EQ(Attr(0, 5), 0x21 + level * 2);
    EXPECT_EQ(Screen().cells[5][1].half, Cell::RIGHT);
  }
  device.PushKey('y');
  EXPECT_EQ(PopScreen(), -1);
  EXPECT_NE(test::GridText(LastWait(), 11).find("EMS PUT ERROR!(over)"), std::string::npos);
}

}  // namespace
}  // namespace velm
