// The movement the lists share: lines, ends and the three ways a page moves.
#include "ui/list_cursor.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

struct Case {
  const char* what;
  ListCursor from;
  KeyCode k;
  bool shift;
  Paging paging;
  int top, row;
  CursorMove moved;
};

constexpr Paging kLines{PageRule::KEEP_LINE, 15};
constexpr Paging kEntries{PageRule::KEEP_ENTRY, 15};
constexpr Paging kRecords{PageRule::STEP_ENTRY, 10};
constexpr Paging kMenu{PageRule::MENU_PAGE, 6};

TEST(ListCursor, LinesEndsAndPages) {
  const Case cases[] = {
      {"down a line", {0, 3, 500, 15}, key::DOWN, false, kLines, 0, 4, CursorMove::LINE},
      {"down off the page scrolls", {0, 14, 500, 15}, key::DOWN, false, kLines, 1, 14, CursorMove::PAGE},
      {"down with SHIFT to the page's last line", {10, 3, 500, 15}, key::RIGHT, true, kLines, 10, 14, CursorMove::LINE},
      {"SHIFT down stops at the last entry", {0, 1, 6, 6}, key::DOWN, true, kLines, 0, 5, CursorMove::LINE},
      {"down at the last entry", {485, 14, 500, 15}, key::DOWN, false, kLines, 485, 14, CursorMove::NONE},
      {"up off the page scrolls", {7, 0, 500, 15}, key::UP, false, kLines, 6, 0, CursorMove::PAGE},
      {"up with SHIFT to the page's first line", {7, 9, 500, 15}, key::LEFT, true, kLines, 7, 0, CursorMove::LINE},
      {"up at the first entry", {0, 0, 500, 15}, key::UP, false, kLines, 0, 0, CursorMove::NONE},
      {"HOME/CLR", {200, 5, 500, 15}, key::HOME_CLR, false, kLines, 0, 0, CursorMove::PAGE},
      {"SHIFT+HOME/CLR", {0, 5, 500, 15}, key::SHIFT_HOME_CLR, false, kLines, 485, 14, CursorMove::PAGE},
      {"SHIFT+HOME/CLR on a short list", {0, 0, 4, 4}, key::SHIFT_HOME_CLR, false, kLines, 0, 3, CursorMove::PAGE},
      {"not a movement key", {0, 0, 4, 4}, key::RETURN, false, kLines, 0, 0, CursorMove::NOT_MOVEMENT},
      // The record lists: the cursor keeps its line; a page moves only while a whole step
      // is left.
      {"page keeps the line", {0, 3, 500, 15}, key::ROLL_UP, false, kLines, 15, 3, CursorMove::PAGE},
      {"the last page moves no further", {485, 3, 500, 15}, key::ROLL_UP, false, kLines, 485, 3, CursorMove::NONE},
      {"100 on from near the end", {380, 3, 500, 15}, key::ROLL_UP, false, {PageRule::KEEP_LINE, 100}, 400, 3,
       CursorMove::PAGE},
      {"back before the first", {4, 3, 500, 15}, key::ROLL_DOWN, false, kLines, 0, 3, CursorMove::PAGE},
      {"the range mode's page starts at the cursor", {0, 9, 500, 15}, key::ROLL_UP, false,
       {PageRule::KEEP_LINE, 15, true}, 15, 0, CursorMove::PAGE},
      // The file list: the cursor stays on its entry while it is on the page.
      {"entry left behind: first line", {0, 3, 40, 15}, key::ROLL_UP, false, kEntries, 15, 0, CursorMove::PAGE},
      {"within the last page", {15, 5, 40, 15}, key::ROLL_UP, false, kEntries, 25, 0, CursorMove::PAGE},
      {"entry kept", {15, 12, 40, 15}, key::ROLL_UP, false, kEntries, 25, 2, CursorMove::PAGE},
      {"back: to the page's last line", {25, 14, 40, 15}, key::ROLL_DOWN, false, kEntries, 10, 14, CursorMove::PAGE},
      {"an empty list", {0, 0, 0, 0}, key::ROLL_DOWN, false, kEntries, 0, 0, CursorMove::PAGE},
      // The record page: a record at a time, 10 with the ROLL keys, none past an end.
      {"ten on", {5, 0, 25, 1}, key::ROLL_UP, false, kRecords, 15, 0, CursorMove::PAGE},
      {"not past the end", {20, 0, 25, 1}, key::ROLL_UP, false, kRecords, 20, 0, CursorMove::NONE},
      {"not before the first", {5, 0, 25, 1}, key::ROLL_DOWN, false, kRecords, 5, 0, CursorMove::NONE},
      {"one on", {5, 0, 25, 1}, key::DOWN, false, kRecords, 6, 0, CursorMove::PAGE},
      {"the last record", {5, 0, 25, 1}, key::SHIFT_HOME_CLR, false, kRecords, 24, 0, CursorMove::PAGE},
      // A menu: a list that fills its window exactly pages to its first or last line;
      // a longer one pages by the window with the cursor on the first line.
      {"a full window, ROLL UP", {0, 3, 6, 6}, key::ROLL_UP, false, kMenu, 0, 0, CursorMove::LINE},
      {"a full window, ROLL DOWN", {0, 1, 6, 6}, key::ROLL_DOWN, false, kMenu, 0, 5, CursorMove::LINE},
      {"a longer menu pages", {0, 3, 20, 6}, key::ROLL_UP, false, kMenu, 6, 0, CursorMove::PAGE},
      {"to its last page", {10, 2, 20, 6}, key::ROLL_UP, false, kMenu, 14, 0, CursorMove::PAGE},
      {"no further", {14, 2, 20, 6}, key::ROLL_UP, false, kMenu, 14, 2, CursorMove::NONE},
      {"back", {4, 2, 20, 6}, key::ROLL_DOWN, false, kMenu, 0, 0, CursorMove::PAGE},
  };
  for (const Case& c : cases) {
    ListCursor cursor = c.from;
    EXPECT_EQ(cursor_move(cursor, c.k, c.shift, c.paging), c.moved) << c.what;
    EXPECT_EQ(cursor.top, c.top) << c.what;
    EXPECT_EQ(cursor.row, c.row) << c.what;
  }
}

}  // namespace
}  // namespace velm
