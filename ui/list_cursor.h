#pragma once
// The movement every list shares: a cursor over `count` entries seen through a page of
// `rows` lines. The cursor keys move by a line (with SHIFT to the page's first or last
// line), HOME/CLR and SHIFT+HOME/CLR to the first and last entry; the ROLL keys move by a
// page as the list's rule says. The record lists, the file list and the record page (a
// page of one line) move through here and draw what the move reports.

#include "ui/console.h"

namespace velm {

// Where a list's page and cursor are.
struct ListCursor {
  int top = 0;    // the entry on the page's first line
  int row = 0;    // the cursor's line on the page
  int count = 0;  // entries
  int rows = 1;   // lines of the page that hold entries
  int current() const { return top + row; }  // the entry under the cursor
};

// How the ROLL keys move a list.
enum class PageRule {
  // The page moves by the step and the cursor keeps its line; ROLL UP only while a whole
  // step is left before the end (the record lists).
  KEEP_LINE,
  // The page moves by the step within the list; the cursor stays on its entry while that
  // is on the page, else it goes to the page's nearest line (the file list).
  KEEP_ENTRY,
  // The entry moves by the step, or not at all where that would pass an end (the record
  // page).
  STEP_ENTRY,
  // A menu: when its entries fill the window exactly, ROLL UP puts the cursor on the
  // first line and ROLL DOWN on the last; when there are more, the page moves by the step
  // within the list and the cursor goes to its first line.
  MENU_PAGE,
};

// A list's ROLL rule and step.
struct Paging {
  PageRule rule = PageRule::KEEP_LINE;
  int step = 1;            // entries a ROLL key moves by
  bool firstLine = false;  // after a page move the cursor is on the first line
};

// What cursor_move did.
enum class CursorMove {
  NOT_MOVEMENT,  // k is not a movement key
  NONE,          // a movement key that moved nothing (at an end)
  LINE,          // the cursor changed lines on the same page
  PAGE,          // the page moved (or is to be drawn again)
};

// Moves `c` for key k. `shift` sends the cursor keys to the page's first or last line.
CursorMove cursor_move(ListCursor& c, KeyCode k, bool shift, const Paging& paging);

}  // namespace velm
