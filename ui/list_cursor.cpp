/*
 * Turns a key into a new page top and cursor line, changed in place in the caller's ListCursor,
 * and reports what the caller has to draw. The ROLL keys branch on the paging rule; the other
 * movement keys ignore it. Every NONE result leaves the cursor untouched, while PAGE can also come
 * back when nothing moved, as for HOME/CLR at the first entry.
 */
#include "ui/list_cursor.h"

#include <algorithm>

namespace velm {
namespace {

CursorMove MoveToLine(ListCursor& c, int row) {
  c.row = row;
  return CursorMove::LINE;
}

CursorMove PageUp(ListCursor& c, const Paging& p) {
  const int last = std::max(c.count - 1, 0);
  switch (p.rule) {
    case PageRule::KEEP_LINE:
      // With 25 entries and a step of 10 the top goes 0, 10, 15 and then stops; a list no longer
      // than the step never pages.
      if (c.top >= c.count - p.step) return CursorMove::NONE;
      c.top = std::min(c.top + p.step, c.count - p.step);
      break;
    case PageRule::KEEP_ENTRY: {
      // Taken before the top changes, since the row is worked out again from it: entry 18 of 25,
      // ten rows, top 10 to 15, gives row 3.
      const int current = c.current();
      c.top = std::clamp(c.top + p.step, 0, std::max(c.count - c.rows, 0));
      c.row = std::min(std::max(current, c.top), last) - c.top;
      break;
    }
    case PageRule::STEP_ENTRY:
      if (c.current() + p.step >= c.count) return CursorMove::NONE;
      c.top += p.step;
      break;
    case PageRule::MENU_PAGE:
      // Returns before the firstLine step, which would undo the jump to the last line in PageDown.
      if (c.count == c.rows) return MoveToLine(c, 0);
      if (c.count < c.rows || c.top >= c.count - c.rows) return CursorMove::NONE;
      c.top = std::min(c.top + p.step, c.count - c.rows);
      c.row = 0;
      break;
  }
  if (p.firstLine) c.row = 0;
  return CursorMove::PAGE;
}

CursorMove PageDown(ListCursor& c, const Paging& p) {
  switch (p.rule) {
    case PageRule::KEEP_LINE:
      if (c.top <= 0) return CursorMove::NONE;
      c.top = std::max(0, c.top - p.step);
      break;
    case PageRule::KEEP_ENTRY: {
      const int current = c.current();
      c.top = std::clamp(c.top - p.step, 0, std::max(c.count - c.rows, 0));
      c.row = std::min(current, c.top + std::max(c.rows, 1) - 1) - c.top;
      break;
    }
    case PageRule::STEP_ENTRY:
      if (c.current() - p.step < 0) return CursorMove::NONE;
      c.top -= p.step;
      break;
    case PageRule::MENU_PAGE:
      if (c.count == c.rows) return MoveToLine(c, c.rows - 1);
      if (c.count < c.rows || c.top <= 0) return CursorMove::NONE;
      c.top = std::max(c.top - p.step, 0);
      c.row = 0;
      break;
  }
  if (p.firstLine) c.row = 0;
  return CursorMove::PAGE;
}

}  // namespace

CursorMove cursor_move(ListCursor& c, KeyCode k, bool shift, const Paging& paging) {
  switch (k) {
    case key::ROLL_UP: return PageUp(c, paging);
    case key::ROLL_DOWN: return PageDown(c, paging);
    case key::UP:
    case key::LEFT:
      if (c.current() <= 0) return CursorMove::NONE;
      if (c.row > 0) {
        c.row = shift ? 0 : c.row - 1;
        return CursorMove::LINE;
      }
      --c.top;
      return CursorMove::PAGE;
    case key::DOWN:
    case key::RIGHT:
      if (c.current() >= c.count - 1) return CursorMove::NONE;
      if (c.row < c.rows - 1) {
        // A short page ends at its last entry: 4 entries in 10 rows give row 3.
        c.row = shift ? std::min(c.rows - 1, c.count - 1 - c.top) : c.row + 1;
        return CursorMove::LINE;
      }
      ++c.top;
      return CursorMove::PAGE;
    case key::HOME_CLR:
      c.top = c.row = 0;
      return CursorMove::PAGE;
    case key::SHIFT_HOME_CLR:
      c.top = std::max(0, c.count - c.rows);
      // An empty list gives row 0, not -1.
      c.row = std::max(c.count - 1, 0) - c.top;
      return CursorMove::PAGE;
    default: return CursorMove::NOT_MOVEMENT;
  }
}

}  // namespace velm
