/*
 * Draws scrolling lists in a window, moves their cursor and runs their key loop. A ListView
 * carries the state: the first visible position, the cursor row and their sum, the current
 * position, which have to be kept in step. A key is looked up in the KeyTable, its entry returns a
 * KeyStep, and follow_list_step turns that into drawing, movement or leaving. Rows come from the
 * record store, laid out by a table of columns, or from the view's own source. The range mode runs
 * a second key loop over the same view to copy, move or erase entries.
 */
#include "screens/list_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "storage/data_file.h"
#include "ui/dialog.h"
#include "ui/line_editor.h"
#include "ui/list_cursor.h"
#include "ui/screen_lines.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
#include "core/user_port.h"
using velm::operator""_sj;

namespace velm {
namespace {

// Indexed by the key type. The headings follow the widths of the ROWS_EXTRACTION columns, 20, 18,
// 8, 5 and 10, so both have to change together.
const char* const kExtractionHeadings[7] = {
    " 位置[  タ  イ  ト  ル    ][  ﾊﾞｰｺｰﾄﾞ         ][  時間  ][位置 ][ﾚﾝﾀﾙ開始日] "_sj,
    " 位置[  タ  イ  ト  ル    ][  ﾕｰｻﾞｰｺｰﾄﾞ       ][  時間  ][位置 ][ﾚﾝﾀﾙ開始日] "_sj,
    " 位置[  タ  イ  ト  ル    ][  ｱｰﾁｽﾄｺｰﾄﾞ       ][  時間  ][位置 ][ﾚﾝﾀﾙ開始日] "_sj,
    " 位置[  タ  イ  ト  ル    ][  ア ー チ ス ト  ][  時間  ][位置 ][ﾚﾝﾀﾙ開始日] "_sj,
    " 位置[  タ  イ  ト  ル    ][  ア ー チ ス ト  ][  時間  ][位置 ][発売日    ] "_sj,
    " 位置[  タ  イ  ト  ル    ][  ア ー チ ス ト  ][  時間  ][位置 ][登録日    ] "_sj,
    " 位置[  タ  イ  ト  ル    ][  ア ー チ ス ト  ][  時間  ][位置 ][ﾚﾝﾀﾙ開始日] "_sj,
};

// A text field clipped to `width` columns, whole characters kept, a cut marked with "*".
std::string Clip(const char* text, int width) {
  char out[128];
  fit_to_width(out, text, width);
  return out;
}

// Extractions by a date have no text key of their own and show the artist, as their headings say.
const char* ExtractionKey(const CdRecord& r, int keyType) {
  switch (keyType) {
    case EXTRACT_BARCODE: return r.barcode;
    case EXTRACT_USER_CODE: return r.userCode;
    case EXTRACT_ARTIST_CODE: return r.artistCode;
    default: return r.artist;
  }
}

// Text keys have no date of their own and show the rental start.
CalendarDate ExtractionDate(const CdRecord& r, int keyType) {
  if (keyType == EXTRACT_RELEASE_DATE) return r.releaseDate;
  if (keyType == EXTRACT_REGISTRATION_DATE) return r.dataRegistrationDate;
  return r.rentalStartDate;
}

// What a column of a row shows.
enum class Field {
  TITLE,
  ARTIST,
  EXTRACTION_KEY,   // the key the extraction list was made by (or the artist)
  TIME,
  POSITION,         // track position / track count
  EXTRACTION_DATE,  // the date the extraction list was made by (or the rental start)
  DELETED_AT,
  REGISTERED_AT,
  RELEASE_DATE,
  RENTAL_START,     // short form
  LEFT_OVER,        // the fill list: the free time less the track's
};

// A column: its field, its width inside the brackets, and whether a longer text is cut
// (marked "*") or left to run on, as the numbers and dates are.
struct RowColumn {
  Field field;
  int width;
  bool clipped;
};

// Two short ways to write a column: Text is cut to its width, Value is padded but not cut.
constexpr RowColumn Text(Field f, int width) { return {f, width, true}; }
constexpr RowColumn Value(Field f, int width) { return {f, width, false}; }
constexpr RowColumn kTime = Value(Field::TIME, 8), kPosition = Value(Field::POSITION, 5);

// A row form: the digits of the number in front, its columns, and how an empty slot
// shows (its number, or nothing at all).
struct RowLayout {
  const char* heading;  // the extraction list's depends on its key: kExtractionHeadings
  int digits;
  std::vector<RowColumn> columns;
  bool numberedByDatabase = false;  // the fill list numbers a row by its database position
};

// The rows stand in the order of RowFormat, which is used as the index, so a new format needs its
// layout at the same place. A heading must be as wide as its row: the match row has 5 columns for
// the number and 54 for the rest, 59 in all, which just fills a window 61 wide inside its frame.
const RowLayout& LayoutOf(RowFormat format) {
  static const RowLayout kLayouts[] = {
      /* ROWS_DATABASE_WIDE */
      {" 位置 [      タ  イ  ト  ル      ][  ア  ー  チ  ス  ト  ][  時間  ][位置 ] "_sj,
       5,
       {Text(Field::TITLE, 26), Text(Field::ARTIST, 22), kTime, kPosition}},
      /* ROWS_DATABASE_NARROW */
      {" 位置 [  タイトル      ][  アーチスト    ][  時間  ][位置 ] "_sj,
       5,
       {Text(Field::TITLE, 16), Text(Field::ARTIST, 16), kTime, kPosition}},
      /* ROWS_MATCH */
      {" 位置[  タイトル      ][  アーチスト    ][  時間  ][位置 ] "_sj,
       4,
       {Text(Field::TITLE, 16), Text(Field::ARTIST, 16), kTime, kPosition}},
      /* ROWS_EXTRACTION */
      {nullptr,
       4,
       {Text(Field::TITLE, 20), Text(Field::EXTRACTION_KEY, 18), kTime, kPosition, Value(Field::EXTRACTION_DATE, 10)}},
      /* ROWS_DELETION */
      {" 位置[  タイトル      ][ アーチスト ][  時間  ][位置 ][削除日時        ] "_sj,
       4,
       {Text(Field::TITLE, 16), Text(Field::ARTIST, 12), kTime, kPosition, Value(Field::DELETED_AT, 16)}},
      /* ROWS_NEW_REGISTRATION */
      {" 位置[  タイトル      ][ アーチスト ][  時間  ][位置 ][登録日時        ] "_sj,
       4,
       {Text(Field::TITLE, 16), Text(Field::ARTIST, 12), kTime, kPosition, Value(Field::REGISTERED_AT, 16)}},
      /* ROWS_ADDITION */
      {" 位置[  タイトル      ][ アーチスト ][  時間  ][位置 ][  発売日  ][ﾚﾝﾀﾙ開始] "_sj,
       4,
       {Text(Field::TITLE, 16), Text(Field::ARTIST, 12), kTime, kPosition, Value(Field::RELEASE_DATE, 10),
        Value(Field::RENTAL_START, 8)}},
      /* ROWS_DISTRIBUTION */
      {" No[      タ  イ  ト  ル      ][    ア  ー  チ  ス  ト    ][  時間  ][位置 ] "_sj,
       2,
       {Text(Field::TITLE, 26), Text(Field::ARTIST, 26), kTime, kPosition}},
      /* ROWS_FILL */
      {" 位置 [  タイトル      ][  アーチスト    ][  時間  ][  残り  ] "_sj,
       5,
       {Text(Field::TITLE, 16), Text(Field::ARTIST, 16), kTime, Value(Field::LEFT_OVER, 8)},
       true},
  };
  return kLayouts[format];
}

// Gives the bare text of one field; brackets, cutting and padding are added by list_row_text.
std::string FieldText(const ListView& v, const CdRecord& r, Field field) {
  char text[16];
  switch (field) {
    case Field::TITLE: return r.title;
    case Field::ARTIST: return r.artist;
    case Field::EXTRACTION_KEY: return ExtractionKey(r, v.keyType);
    case Field::TIME: return FormatPlayingTime(r.time);
    case Field::POSITION:
      // Both numbers take two places, so track 3 of 12 becomes " 3/12" and fills the 5 columns.
      std::snprintf(text, sizeof text, "%2d/%2d", r.trackPosition, r.trackCount);
      return text;
    case Field::EXTRACTION_DATE: return FormatDate(ExtractionDate(r, v.keyType));
    case Field::DELETED_AT: return FormatStamp(r.deletedAt);
    case Field::REGISTERED_AT: return FormatStamp(r.registeredAt);
    case Field::RELEASE_DATE: return FormatDate(r.releaseDate);
    case Field::RENTAL_START: return FormatShortDate(r.rentalStartDate);
    // The view's reference holds the free time, and what remains after this track is shown.
    case Field::LEFT_OVER: return FormatPlayingTime(static_cast<PlayingTime>(v.reference - r.time));
  }
  return "";
}

// The columns of a row inside their brackets, with the blank after the last.
int ColumnsWidth(const RowLayout& layout) {
  // Starts at 1 for the closing blank and adds 2 brackets to each column. For the match row that
  // is 1 + 18 + 18 + 10 + 7 = 54.
  int width = 1;
  for (const RowColumn& c : layout.columns) width += c.width + 2;
  return width;
}

// The cursor colour wins over the range and the range over a mark. A marked row under the cursor
// has a colour of its own, so the mark stays visible there.
TextAttribute RowAttribute(const ListView& v, int position, bool inRange) {
  const Window& w = v.window;
  const bool marked = w.markedEntry == position || (v.marks && position >= 0 && position < MARK_CAPACITY && v.marks[position]);
  if (position == v.current) return marked ? w.barOnMarkedAttribute : w.barAttribute;
  if (inRange) return v.rangeAttribute;
  return marked ? w.markedAttribute : w.normalAttribute;
}

// The end may lie above the start when the user selects upwards. Both ends belong to the range.
bool InRange(const ListView& v, int position) {
  if (!v.range.active) return false;
  int lo = std::min(v.range.start, v.range.end), hi = std::max(v.range.start, v.range.end);
  return position >= lo && position <= hi;
}

void ShowGuide(const RangeHooks& h, const char* text) { guide_line_show_at(h.guideColumn, h.guideRow, text); }

bool AbortRequested(int column, int row) { return User().StopRequested(column, row); }

// What sets the three range operations apart, by RangeOperation.
struct RangeForm {
  TextAttribute range, destination;  // the range's colour, the cursor's while the destination is chosen
  const char* returnHelp;            // RETURN's line on HELP
  const char* question;              // asked before the work
  const char* busy;                  // the guide while it works
  const char* destinationGuide;      // the guide while the destination is chosen; nullptr: none is
  const char* occupied;              // a destination slot is in use: the error box's lines
  const char* refused;
};
const RangeForm& FormOf(RangeOperation op) {
  // In the order of RangeOperation, which is the index. Erasing needs no destination: its null
  // guide is what run_range_mode tests to skip that step, and its occupied texts are not reached
  // because the target check belongs to copying and moving.
  static const RangeForm kForms[3] = {
      {RANGE_COPY_ATTRIBUTE, COPY_DESTINATION_ATTRIBUTE, "ｶｰｿﾙ位置を始点、終点、複写先の順に決めます。"_sj,
       "選択範囲を複写します。"_sj, " 複写中です。 "_sj, " 複写先選択中 "_sj, "複写先に登録済み場所が存在します。"_sj,
       "複写できません。"_sj},
      {RANGE_MOVE_ATTRIBUTE, MOVE_DESTINATION_ATTRIBUTE, "ｶｰｿﾙ位置を始点、終点、移動先の順に決めます。"_sj,
       "選択範囲を移動します。"_sj, " 移動中です。 "_sj, " 移動先選択中 "_sj, "移動先に登録済み場所が存在します。"_sj,
       "移動できません。"_sj},
      {RANGE_ERASE_ATTRIBUTE, RANGE_ERASE_ATTRIBUTE, "ｶｰｿﾙ位置を始点に、次に終点に決めます(終点で消去します)。"_sj,
       "選択範囲を消去します！！"_sj, " 消去中です。 "_sj, nullptr, nullptr, nullptr},
  };
  return kForms[op];
}

}  // namespace

bool shift_held() { return shift_pressed(shift::SHIFT) != 0; }
bool grph_held() { return shift_pressed(shift::GRPH) != 0; }

// The frame's two lines and the heading take 3 lines, so a window 13 high shows 10 rows.
int visible_rows(const ListView& v) { return v.window.height - 3; }

const char* list_heading(const ListView& v) {
  // The extraction layout has no heading in the table. The key type is clamped before it is used
  // as an index.
  if (v.format == ROWS_EXTRACTION) return kExtractionHeadings[std::clamp<int>(v.keyType, EXTRACT_BARCODE, EXTRACT_RENTAL_START)];
  return LayoutOf(v.format).heading;
}

// Builds the whole row, number and columns, without regard to colour or marks. Its first character
// is a blank, which list_draw_row may replace with a star.
std::string list_row_text(const ListView& v, int position, const CdRecord& r) {
  const RowLayout& layout = LayoutOf(v.format);
  char number[16];
  if (!r.inUse) {
    // The fitting tracks are numbered by their database positions: a row without one is
    // left blank.
    const int width = 1 + layout.digits + ColumnsWidth(layout);
    // Blanks over the full width, so a text shown there before is wiped out.
    if (layout.numberedByDatabase) return std::string(static_cast<size_t>(width), ' ');
    std::snprintf(number, sizeof number, " %*d", layout.digits, position + 1);
    return number + std::string(static_cast<size_t>(ColumnsWidth(layout)), ' ');
  }
  // The fill list shows where the track sits in the database; the others show the place in the
  // list. Both count from 1 on the screen.
  std::snprintf(number, sizeof number, " %*d", layout.digits,
                layout.numberedByDatabase ? r.registrationPosition + 1 : position + 1);
  std::string line = number;
  for (const RowColumn& c : layout.columns) {
    std::string text = FieldText(v, r, c.field);
    line += '[';
    if (c.clipped) {
      line += Clip(text.c_str(), c.width);
    } else {
      line += text;
      // Bytes are counted as columns, which holds for Shift-JIS text, where a full-width character
      // takes two of each. A longer value is left whole and pushes the rest of the row to the
      // right.
      if (static_cast<int>(text.size()) < c.width) line.append(static_cast<size_t>(c.width) - text.size(), ' ');
    }
    line += ']';
  }
  return line + ' ';
}

// Brings the position back into the list after the count or the window has changed. With 50
// entries and 10 rows the top can be at most 40; with 4 entries it is 0 and the cursor row at most
// 3. The current position is then worked out anew from both.
void list_clamp(ListView& v) {
  const int rows = visible_rows(v);
  v.top = std::max(0, std::min(v.top, v.count - rows));
  v.window.cursorRow = static_cast<int16_t>(std::clamp<int>(v.window.cursorRow, 0, std::min(rows, v.count) - 1));
  v.current = v.top + v.window.cursorRow;
}

// Prepares the view without drawing anything. The caller sets the count, and the marks or bottom
// text if it needs them, before opening it.
ListView make_list_view(int kind, RowFormat format, int column, int row, int width, int height, const char* title) {
  ListView v;
  v.kind = kind;
  v.format = format;
  v.window = box_window(column, row, width, height, attr::NORMAL);
  Window& w = v.window;
  // -1 matches no position, so no entry starts out marked.
  w.markedEntry = -1;
  w.titleAttribute = LIST_TITLE_ATTRIBUTE;
  w.barAttribute = LIST_CURSOR_ATTRIBUTE;
  w.markedAttribute = LIST_MARKED_ATTRIBUTE;
  w.barOnMarkedAttribute = LIST_CURSOR_ON_MARKED_ATTRIBUTE;
  w.title = title;
  v.lineWidth = width - 4;
  return v;
}

void list_draw_row(ListView& v, int visibleRow) {
  if (v.hidden) return;
  const int position = v.top + visibleRow;
  // Rows outside the window are ignored, so callers may pass a row without checking it.
  if (visibleRow < 0 || visibleRow >= visible_rows(v)) return;
  const int width = v.window.width - 2;
  // The first row lies 2 lines below the window's top, under the frame and the heading.
  const int column = v.window.column + 1, row = v.window.row + 2 + visibleRow;
  std::string text;
  bool inRange = false;
  // A view with its own row source does not touch the record store, and its rows get neither star
  // nor range colour.
  if (position < v.count && v.source.row) {
    text = v.source.row(position);
  } else if (position < v.count) {
    CdRecord r;
    // A record that cannot be read is shown as an empty slot, so one bad entry does not stop the
    // drawing.
    if (GetListRecord(v.kind, position, &r) != 0) ClearRecord(&r), r.inUse = 0;
    text = list_row_text(v, position, r);
    inRange = InRange(v, position);
    const bool marked = v.marks && position < MARK_CAPACITY && v.marks[position];
    // The star takes the blank before the number, so no column shifts.
    if ((inRange || marked) && !text.empty()) text[0] = '*';
  }
  char cut[256];
  copy_columns(cut, text.c_str(), width);
  // Padding to the full width removes what was left of a longer row.
  pad_right(cut, width);
  // Rows behind the end of the list are blank and keep the normal colour.
  set_attribute(position < v.count ? RowAttribute(v, position, inRange) : v.window.normalAttribute);
  put_text_at(column, row, cut);
  reset_attribute();
}

void list_draw(ListView& v) {
  // Done even for a hidden view, so the position is valid although nothing is drawn.
  list_clamp(v);
  if (v.hidden) return;
  char heading[256];
  copy_columns(heading, v.source.heading ? v.source.heading().c_str() : list_heading(v), v.window.width - 2);
  pad_right(heading, v.window.width - 2);
  // An attribute of 0 means that the source has no heading colour of its own.
  set_attribute(v.source.headingAttribute ? v.source.headingAttribute : v.window.normalAttribute);
  put_text_at(v.window.column + 1, v.window.row + 1, heading);
  reset_attribute();
  for (int i = 0; i < visible_rows(v); ++i) list_draw_row(v, i);
  // Comes last, as it writes into the window's bottom border.
  if (v.drawBottom) v.drawBottom();
}

void list_open(ListView& v) {
  // Worked out again because the caller may have changed the window since make_list_view.
  v.lineWidth = v.window.width - 4;
  text_wind_open(v.window);
  list_draw(v);
}

// Puts the entry at the top of the window where enough entries follow, else shows the last full
// page with the cursor on it. With 100 entries and 10 rows, 50 gives top 50 and row 0, while 95
// gives top 90 and row 5. Nothing is drawn; list_place does that.
void list_position(ListView& v, int t) {
  const int rows = visible_rows(v);
  t = std::clamp(t, 0, std::max(0, v.count - 1));
  if (t + rows <= v.count) {
    v.top = t;
    v.window.cursorRow = 0;
  } else {
    v.top = std::max(0, v.count - rows);
    v.window.cursorRow = static_cast<int16_t>(t - v.top);
  }
  v.current = v.top + v.window.cursorRow;
}

void list_place(ListView& v, int t) {
  list_position(v, t);
  list_draw(v);
}

// Returns false, with the view unchanged, for a key that does not move the cursor. Otherwise the
// position is updated first and then as little as possible is redrawn.
bool list_move(ListView& v, KeyCode k, bool rangeMode) {
  ListCursor c;
  c.top = v.top;
  c.row = v.window.cursorRow;
  c.count = v.count;
  // A list shorter than the window limits the cursor to its entries.
  c.rows = std::min(visible_rows(v), v.count);
  // A page is the window's rows; with SHIFT 100 entries and with GRPH 1000 (not in the
  // range mode, where a page always starts at the cursor).
  Paging paging{PageRule::KEEP_LINE, c.rows, rangeMode};
  // SHIFT is tested first and wins when both keys are held.
  if (!rangeMode && shift_held()) paging.step = 100;
  else if (!rangeMode && grph_held()) paging.step = 1000;
  // Kept for the redraw: after a step by one line, the row the cursor left has to lose its bar as
  // well.
  const int oldRow = c.row;
  const CursorMove moved = cursor_move(c, k, shift_held(), paging);
  if (moved == CursorMove::NOT_MOVEMENT) return false;
  v.top = c.top;
  v.window.cursorRow = static_cast<int16_t>(c.row);
  v.current = c.current();
  // The window's contents did not scroll, so two rows are enough. Since `current` is already the
  // new position, the old row comes out in its ordinary colour.
  if (moved == CursorMove::LINE) {
    list_draw_row(v, oldRow);
    list_draw_row(v, c.row);
  } else if (moved == CursorMove::PAGE) {
    list_draw(v);
  }
  return true;
}

// Asks for a number from 1 to the count and returns it as a position from 0, so 25 gives 24. The
// result is -1 when the window cannot be opened or the field is left with another key than RETURN.
int ask_jump_position(ListView& v) {
  Window w = box_window(18, 20, 10, 3, attr::NORMAL);
  w.title = "№"_sj;
  std::unique_ptr<SavedArea> save;
  if (text_wind_open_saved(w, save) != 0) return -1;
  command_bar_mark(attr::MARKED_SLOT, 2);
  // The last target is offered again, clamped because the list may have become shorter. The upper
  // limit is at least 1, so an empty list still gives a proper range.
  NumberField field{1, std::max(1, v.count), std::clamp(v.jumpTarget, 1, std::max(1, v.count)), 0, 5};
  field.defaultValue = field.value;
  const FieldHelp help("JUMP", {{{key::RETURN}, nullptr, "その番号の位置へ移動します。"_sj, nullptr}});
  int ended = number_field(w.column + 2, w.row + 1, field);
  command_bar_mark(attr::COMMAND_BAR, 2);
  text_wind_close_saved(w, save);
  if (ended != key::RETURN) return -1;
  // Remembered on RETURN alone, so a cancelled jump does not change the next offer.
  v.jumpTarget = field.value;
  return field.value - 1;
}

// Carries out what a key's entry asked for. True means go on reading keys; false means leave, with
// the value in *value.
bool follow_list_step(ListView& v, const KeyStep& step, const std::function<void()>& redrawAll, int* value) {
  switch (step.outcome) {
    case KeyOutcome::LEAVE: *value = step.value; return false;
    case KeyOutcome::ROWS: list_draw(v); break;
    case KeyOutcome::ALL:
      // Without a function for the whole screen, redrawing the list has to do.
      if (redrawAll) redrawAll();
      else list_draw(v);
      break;
    case KeyOutcome::MOVE:
      // The cursor row is drawn before moving because the key may have changed it, as the mark key
      // of the extraction list does; the movement might not repaint it.
      list_draw_row(v, v.window.cursorRow);
      list_move(v, static_cast<KeyCode>(step.value));
      break;
    case KeyOutcome::PLACE: list_place(v, step.value); break;
    case KeyOutcome::STAY: break;
  }
  return true;
}

int run_list_table(ListView& v, const KeyTable& table, const std::function<void()>& redrawAll) {
  // Keys typed before the list was ready are dropped. Calling run_list_loop directly keeps them.
  flush_keys();
  return run_list_loop(v, table, redrawAll);
}

// Runs until an entry leaves and returns its value. Keys without an entry are ignored.
int run_list_loop(ListView& v, const KeyTable& table, const std::function<void()>& redrawAll) {
  for (;;) {
    KeyCode k = read_key(0);
    KeyStep step;
    if (!run_key_entry(table, k, &step)) continue;
    int value = 0;
    if (!follow_list_step(v, step, redrawAll, &value)) return value;
  }
}

// Adds the standard keys to the screen's own and runs the list. Help and label bars come last,
// when the table is complete. The entries are appended to the caller's table, so a second call
// with the same table would add them twice.
int run_list_screen(ListView& v, KeyTable& table, bool withVf) {
  if (withVf) add_vf_entries(table);
  add_jump_entry(table, v);
  add_list_movement_entries(table, v);
  add_help_entry(table);
  key_table_bars(table, LIST_BAR_ATTRIBUTE, LIST_BAR2_ATTRIBUTE);
  return run_list_table(v, table);
}

void add_jump_entry(KeyTable& table, ListView& v) {
  // The entry keeps this pointer, so the view has to live as long as the table is used.
  ListView* view = &v;
  table.entries.push_back({{FKey(3)}, " JUMP", "番号を入力してその位置へ移動します。"_sj, [view] {
                             const int position = ask_jump_position(*view);
                             // A cancelled question gives -1 and leaves the cursor where it is.
                             return position < 0 ? Stay() : Place(position);
                           }});
}

void list_command_bar(const char* const labels[10]) { command_bar_draw(labels, LIST_BAR_ATTRIBUTE); }

// An empty `only` adds all movement keys. Otherwise the keys not named in it are taken out and an
// entry left without keys is dropped: with just UP and DOWN, one entry with two keys remains.
void add_list_movement_entries(KeyTable& table, ListView& v, const std::vector<KeyCode>& only) {
  ListView* view = &v;
  // One handler serves all the entries, as it asks which key is running. list_move has already
  // drawn the change, so Stay is enough.
  auto move = [view] {
    list_move(*view, running_key());
    return Stay();
  };
  auto add = [&](std::vector<KeyCode> keys, const char* help) {
    if (!only.empty())
      keys.erase(std::remove_if(keys.begin(), keys.end(),
                                [&](KeyCode k) { return std::find(only.begin(), only.end(), k) == only.end(); }),
                 keys.end());
    if (!keys.empty()) table.entries.push_back({std::move(keys), NO_SLOT, nullptr, help, move});
  };
  add({key::UP, key::DOWN, key::LEFT, key::RIGHT}, "ｶｰｿﾙを上下に動かします(Shift で窓の端へ)。"_sj);
  add({key::ROLL_UP, key::ROLL_DOWN}, "次/前のﾍﾟｰｼﾞを表示します(Shift で100件、Alt で1000件)。"_sj);
  add({key::HOME_CLR, key::SHIFT_HOME_CLR}, "先頭/最後へ移動します。"_sj);
}

// Returns 0 when the whole range fits and all its target slots are empty, else -1. It writes
// nothing, so a refusal leaves the list unchanged.
int check_range_target(const ListView& v, int lo, int hi, int destination, RangeOperation op) {
  const int length = hi - lo + 1;
  // The range 3 to 7 has length 5. In a list of 20, destination 15 just fits, as 15 + 5 = 20, and
  // 16 is refused.
  if (destination + length > v.count) {
    error_box("範囲指定が多すぎます。"_sj);
    return -1;
  }
  // Source slots that overlap the target are checked like the others, so a used one refuses the
  // operation.
  for (int p = destination; p < destination + length; ++p) {
    if (AbortRequested(12, 12)) return -1;
    CdRecord r;
    if (GetListRecord(v.kind, p, &r) != 0) return -1;
    if (r.inUse) {
      error_box(FormOf(op).occupied, FormOf(op).refused);
      return -1;
    }
  }
  return 0;
}

namespace {

// The dialog style is shared, so it is reset after the question; otherwise the row set here would
// carry over to later dialogs.
int AskRange(const char* question) {
  DialogStyle& s = dialog_style();
  s.row = 12;
  int answer = ask_confirm_short(s, question);
  dialog_style_reset();
  return answer == 1;
}

// The range may have been selected upwards; the operations need its lower end first.
void Bounds(const ListView& v, int* lo, int* hi) {
  *lo = std::min(v.range.start, v.range.end);
  *hi = std::max(v.range.start, v.range.end);
}

// A no returns 0 like a completed run, and -1 stands for a refused target or a failed access. The
// target is checked before the first write.
int CopyOrMove(ListView& v, const RangeHooks& h, RangeOperation op) {
  const RangeForm& form = FormOf(op);
  if (!AskRange(form.question)) return 0;
  int lo, hi;
  Bounds(v, &lo, &hi);
  const int destination = v.range.destination;
  if (check_range_target(v, lo, hi, destination, op) != 0) return -1;
  ShowGuide(h, form.busy);
  // Towards higher slots the work runs from the end, so that a destination overlapping
  // the empty tail of the range never receives an entry that is then copied once more.
  const bool backwards = destination > lo;
  // Take the range 3 to 6 with slots 3 and 4 used and destination 5. Backwards, 6 and 5 are empty
  // and skipped, then 4 goes to 6 and 3 to 5. Forwards, 3 would go to 5 and later be copied again
  // from there to 7.
  for (int n = 0; n <= hi - lo; ++n) {
    const int i = backwards ? hi - n : lo + n;
    // Stopping keeps what has been done so far and counts as a normal end.
    if (AbortRequested(12, 12)) break;
    CdRecord r;
    if (GetListRecord(v.kind, i, &r) != 0) return -1;
    if (!r.inUse) continue;
    // The distance from the start is kept, so gaps inside the range appear at the destination too.
    const int to = destination + (i - lo);
    // Happens when the destination is the start of the range. A move would otherwise clear the
    // slot it has just written.
    if (to == i) continue;
    if (PutListRecord(v.kind, to, r) != 0) return -1;
    if (op == RANGE_MOVE) {
      // Cleared after the copy is stored, so a failed write leaves the entry in its old place.
      if (ClearListSlot(v.kind, i) != 0) return -1;
    }
  }
  return 0;
}

}  // namespace

int range_copy(ListView& v, const RangeHooks& h) { return CopyOrMove(v, h, RANGE_COPY); }
int range_move(ListView& v, const RangeHooks& h) { return CopyOrMove(v, h, RANGE_MOVE); }

// Works upwards through the range and relies on positions staying fixed, so entries are cleared
// and the gaps remain.
int range_erase(ListView& v, const RangeHooks& h) {
  const RangeForm& form = FormOf(RANGE_ERASE);
  if (!AskRange(form.question)) return 0;
  int lo, hi;
  Bounds(v, &lo, &hi);
  ShowGuide(h, form.busy);
  for (int i = lo; i <= hi; ++i) {
    if (AbortRequested(12, 12)) break;
    CdRecord r;
    if (GetListRecord(v.kind, i, &r) != 0) return -1;
    if (!r.inUse) continue;
    if (h.eraseEntry) {
      // The hook replaces the plain clearing below and has to empty the slot itself. A nonzero
      // result ends the run with -1.
      if (h.eraseEntry(i, r) != 0) return -1;
    } else {
      if (ClearListSlot(v.kind, i) != 0) return -1;
    }
  }
  return 0;
}

// Lets the user pick a range and applies the operation. RETURN steps through start, end and, for
// copying and moving, destination; the flags of v.range tell which is being chosen. After the work
// it is ready for another start, unless the hook supplies an end action, which leaves. ESC goes
// back to the start, or leaves if none is set.
void run_range_mode(ListView& v, RangeOperation op, const RangeHooks& h) {
  const RangeForm& form = FormOf(op);
  // Kept because the bar colour changes with the step of the selection.
  const Window saved = v.window;
  const TextAttribute cursor = v.window.barAttribute;
  // Slot 2, the JUMP key, is left out because it also works in this mode.
  if (h.blankOthers)
    for (int slot : {0, 1, 3, 4, 5, 6}) command_bar_label("", attr::COMMAND_BAR, slot);
  if (h.markLabel) command_bar_label(h.markLabel, attr::COMMAND_BAR, h.markSlot);
  command_bar_mark(attr::MARKED_SLOT, h.markSlot);
  v.rangeAttribute = form.range;
  v.range = RangeSelection{};
  ShowGuide(h, " 始点選択中 "_sj);
  // Back to choosing a start, with the old cursor colour. The whole list is redrawn because range
  // colour and stars may stand on many rows.
  auto reset = [&] {
    v.range = RangeSelection{};
    v.window.barAttribute = cursor;
    ShowGuide(h, " 始点選択中 "_sj);
    list_draw(v);
  };
  // After a move: the end of a range being chosen follows the cursor.
  auto follow = [&] {
    if (v.range.extending) {
      v.range.end = v.current;
      list_draw(v);
    }
    return Stay();
  };
  // The keys of the selection, as the loop looks them up and HELP lists them.
  KeyTable keys{"範囲指定"_sj, {
      {{key::UP, key::DOWN, key::LEFT, key::RIGHT, key::ROLL_UP, key::ROLL_DOWN, key::HOME_CLR, key::SHIFT_HOME_CLR},
       NO_SLOT, nullptr, "ｶｰｿﾙを動かします(終点選択中は範囲が付いて来ます)。"_sj, [&] {
         // The range mode flag keeps SHIFT and GRPH from enlarging the page step.
         list_move(v, running_key(), true);
         return follow();
       }},
      {{FKey(3)}, NO_SLOT, " JUMP", "番号を入力してその位置へ移動します。"_sj, [&] {
         const int position = ask_jump_position(v);
         if (position >= 0) list_place(v, position);
         return follow();
       }},
      {{key::RETURN}, nullptr, h.endHelp && op == RANGE_ERASE ? h.endHelp : form.returnHelp, [&] {
         // First RETURN: start and end both lie on the cursor, so the range begins with one entry.
         // The bar takes the range's colour from here on.
         if (!v.range.active) {
           v.range.active = v.range.extending = true;
           v.range.start = v.range.end = v.current;
           v.window.barAttribute = v.rangeAttribute;
           ShowGuide(h, " 終点選択中 "_sj);
           list_draw(v);
         } else if (v.range.extending) {
           // Ending `extending` freezes the range, so further movement changes the cursor but no
           // longer the end.
           v.range.end = v.current;
           v.range.extending = false;
           if (form.destinationGuide) {
             v.range.choosingDestination = true;
             v.window.barAttribute = form.destination;
             ShowGuide(h, form.destinationGuide);
             list_draw(v);
           } else if (h.endAction) {
             // The action receives the bounds in order, whichever way the range was selected, and
             // the mode ends without asking or erasing here.
             int lo, hi;
             Bounds(v, &lo, &hi);
             h.endAction(lo, hi);
             return Leave(0);
           } else {
             range_erase(v, h);
             reset();
           }
         } else {
           v.range.destination = v.current;
           // Third RETURN: the cursor is the destination. The selection starts over whether the
           // work was done, declined or refused.
           CopyOrMove(v, h, op);
           reset();
         }
         return Stay();
       }},
      {{key::ESC}, nullptr, "始点選択中は範囲指定を終わり、その後は始点選択に戻ります。"_sj, [&] {
         if (!v.range.active) return Leave(0);
         reset();
         return Stay();
       }},
  }};
  add_help_entry(keys);
  run_list_table(v, keys);
  // Cleared first, so the final draw shows no range.
  v.range = RangeSelection{};
  // The saved window brings back the colours but also the old cursor row. The present row is
  // carried over and the position worked out again, so the cursor stays where the user left it.
  const int16_t cursorRow = v.window.cursorRow;
  v.window = saved;
  v.window.cursorRow = cursorRow;
  v.current = v.top + cursorRow;
  // Puts back the caller's labels after the blanking and marking above.
  if (h.commandBar) list_command_bar(h.commandBar);
  ShowGuide(h, nullptr);
  list_draw(v);
}

}  // namespace velm
