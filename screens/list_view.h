#pragma once
// The one scrolling list of records that every record-list screen shows: the database
// list, the match, extraction, deletion, new-registration and addition lists, and the
// working set of the distribution screen. A screen describes its list (window, row form,
// command bar) and hands the list loop the keys that are its own; movement, JUMP and the
// range mode are the same everywhere and live here.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/cd_record.h"
#include "database/search.h"
#include "ui/key_table.h"
#include "ui/window.h"

namespace velm {

// How the rows of a list are laid out.
enum RowFormat {
  ROWS_DATABASE_WIDE,
  ROWS_DATABASE_NARROW,
  ROWS_MATCH,
  ROWS_EXTRACTION,
  ROWS_DELETION,
  ROWS_NEW_REGISTRATION,
  ROWS_ADDITION,
  ROWS_DISTRIBUTION,
  ROWS_FILL,  // tracks that fit the time left on a tape, with what would still be left
};

// What the range selection does with the range.
enum RangeOperation { RANGE_COPY = 0, RANGE_MOVE = 1, RANGE_ERASE = 2 };

// Where the range selection is: its start and end, and the destination.
struct RangeSelection {
  bool active = false;
  bool extending = false;
  bool choosingDestination = false;
  int start = 0, end = 0, destination = 0;
};

// What a record list is opened for: to look through and edit, or to pick an entry from.
enum ListMode { LIST_EDIT = 0, LIST_PICK = 1 };

// How a record list was left: an entry taken (pick mode) or the list closed (edit mode),
// or left without taking one.
enum class ListResult { TAKEN = 0, CLOSED = 0, CANCELLED = 1 };

// The marks of the extraction list: one for each of its slots.
constexpr int MARK_CAPACITY = 500;

// Where a list's heading and rows come from when they are not the records of its record
// list (the file list): each row's text, window width - 2 columns.
struct RowSource {
  std::function<std::string()> heading;
  std::function<std::string(int position)> row;
  TextAttribute headingAttribute = 0;  // 0: the window's normal colour
};

// A list on the screen: its window, its place, its rows and what it shows.
struct ListView {
  Window window;
  int top = 0;
  int current = 0;  // always top + window.cursorRow
  int lineWidth = 0;
  int count = 0;
  int kind = 0;  // the record list shown (a DataKind)
  RowFormat format = ROWS_DATABASE_WIDE;
  int keyType = EXTRACT_BARCODE;  // the extraction list's columns and heading (an ExtractKey)
  int64_t reference = 0;  // the fill list: the free time the rows are measured against
  int jumpTarget = 1;
  RangeSelection range;
  TextAttribute rangeAttribute = 0;
  const uint8_t* marks = nullptr;  // marked entries show "*" first (the extraction list)
  std::function<void()> drawBottom;  // the bottom line of the window, where a list has one
  bool hidden = false;  // moves without drawing (a record page covers the list)
  RowSource source;     // empty: the records of list `kind`
};

// A list window at (column, row) of width x height in the record lists' colours.
ListView make_list_view(int kind, RowFormat format, int column, int row, int width, int height, const char* title);

// The rows of entries the window shows.
int visible_rows(const ListView& v);
// The text of one row (window width - 2 columns) for a slot of the list.
std::string list_row_text(const ListView& v, int position, const CdRecord& r);
// The heading row of the list's form (the extraction list's by its key).
const char* list_heading(const ListView& v);

// Opens the window and draws everything.
void list_open(ListView& v);
// Draws the heading, the rows and the bottom line again into the open window.
void list_draw(ListView& v);
// One visible row drawn again (nothing while the list is hidden).
void list_draw_row(ListView& v, int visibleRow);
// The place kept inside the list: top, cursor row and current.
void list_clamp(ListView& v);
// Puts position t on screen as JUMP does: at the top, or on the last page (the place
// only, nothing drawn).
void list_position(ListView& v, int t);
// As list_position, then the list drawn.
void list_place(ListView& v, int t);

// The movement keys of every list. rangeMode: ROLL keys move exactly one page with the
// cursor on the first row. Returns whether the key was one of them.
bool list_move(ListView& v, KeyCode k, bool rangeMode = false);
// JUMP's small window: the position typed (from 0), or -1 when it was left.
int ask_jump_position(ListView& v);
// What a list's loop does after an entry ran (and its own MOVE and PLACE); false when the
// entry leaves, with *value its result.
bool follow_list_step(ListView& v, const KeyStep& step, const std::function<void()>& redrawAll, int* value);

// LEAVE with a list's result named by an enum.
template <typename Result>
KeyStep LeaveWith(Result result) {
  return Leave(static_cast<int>(result));
}

// The loop over a key table: every key runs its entry of `table` (the movement too, which
// the table must hold: add_list_movement_entries), so that what a key does is what HELP
// lists; after an entry the rows are redrawn (ROWS) or `redrawAll` runs (ALL). Returns
// the value of LEAVE.
int run_list_table(ListView& v, const KeyTable& table, const std::function<void()>& redrawAll = {});
// The same loop without first throwing away the keys typed ahead.
int run_list_loop(ListView& v, const KeyTable& table, const std::function<void()>& redrawAll = {});
// f･3 JUMP: a position typed in a small window, the list placed there.
void add_jump_entry(KeyTable& table, ListView& v);
// A list screen's table completed with what every list has (the vf･ keys where `withVf`,
// JUMP, the movement, HELP), its bars drawn, and run as run_list_table does.
int run_list_screen(ListView& v, KeyTable& table, bool withVf);

// What the range mode of a screen does besides the shared states and colours.
struct RangeHooks {
  // The command bar of the screen, put back when the range mode ends.
  const char* const* commandBar = nullptr;
  int markSlot = 9;                 // slot highlighted in attr::MARKED_SLOT
  const char* markLabel = nullptr;  // label written into that slot, when any
  bool blankOthers = true;          // blank f･1, f･2 and f･4 to f･7 while it runs
  int guideColumn = 25, guideRow = 2;
  // The erase of one used entry (default: a cleared record is written into it).
  std::function<int(int position, const CdRecord& r)> eraseEntry;
  // With RANGE_ERASE: the screen's own work in place of the erase, run on slots lo..hi
  // when the end point is chosen; the range mode then ends. `endHelp` is RETURN's line
  // on HELP.
  std::function<void(int lo, int hi)> endAction;
  const char* endHelp = nullptr;
};
// The range selection over `v` for `op`, until ESC before a start point (or the end
// action); the list and its command bar are put back.
void run_range_mode(ListView& v, RangeOperation op, const RangeHooks& hooks);

// The range checks and the three range operations over slots lo..hi of the list.
int check_range_target(const ListView& v, int lo, int hi, int destination, RangeOperation op);
// The range copied to the destination: 0, or -1 after an error box.
int range_copy(ListView& v, const RangeHooks& hooks);
// The range moved to the destination: 0, or -1 after an error box.
int range_move(ListView& v, const RangeHooks& hooks);
// The used entries of the range erased: 0, or -1 after an error box.
int range_erase(ListView& v, const RangeHooks& hooks);

// Whether SHIFT is held down now.
bool shift_held();
// Whether GRPH (Alt) is held down now.
bool grph_held();

// The list's movement keys (those list_move takes), each running list_move on `v`; where
// `only` is given, just those of its keys (a screen whose line editor keeps the others).
void add_list_movement_entries(KeyTable& table, ListView& v, const std::vector<KeyCode>& only = {});

// The colours of a list screen's two command bars.
constexpr TextAttribute LIST_BAR_ATTRIBUTE = attr::COMMAND_BAR, LIST_BAR2_ATTRIBUTE = attr::COMMAND_BAR2;
// The colours of a record list's window: its title (green reverse), the cursor row
// (yellow, underlined), a marked entry (green) and the cursor on a marked entry (magenta,
// underlined).
constexpr TextAttribute LIST_TITLE_ATTRIBUTE = attr::GREEN_REVERSE, LIST_CURSOR_ATTRIBUTE = 0xC9,
                        LIST_MARKED_ATTRIBUTE = 0x81, LIST_CURSOR_ON_MARKED_ATTRIBUTE = 0x69;
// The range selection's colours: the range of a copy (cyan reverse), a move (green
// reverse) or an erase (red reverse), and the cursor while a copy's or a move's
// destination is chosen (cyan or green, underlined).
constexpr TextAttribute RANGE_COPY_ATTRIBUTE = 0xA5, RANGE_MOVE_ATTRIBUTE = attr::GREEN_REVERSE,
                        RANGE_ERASE_ATTRIBUTE = 0x45, COPY_DESTINATION_ATTRIBUTE = 0xA9,
                        MOVE_DESTINATION_ATTRIBUTE = 0x89;

// The command bar of a list screen (labels of f･1 to f･10).
void list_command_bar(const char* const labels[10]);

}  // namespace velm
