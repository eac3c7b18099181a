// The record lists, the record page and the range operations on the in-memory screen with
// a scripted keyboard.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/correction.h"
#include "screens/database_screen.h"
#include "screens/extract_dialog.h"
#include "screens/addition_list.h"
#include "screens/extraction_list.h"
#include "screens/match_list.h"
#include "screens/stamp_lists.h"
#include "screens/list_view.h"
#include "database/record_lists.h"
#include "screens/record_screen.h"
#include "ui/screen_lines.h"
#include "tests/database/database_fixture.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;
using namespace std::string_literals;

namespace velm {
namespace {

class ScreensTest : public test::DatabaseTest {
 protected:
  void TearDown() override {
    // A test binds the address of a local block. Should one end with the block still bound, the
    // pointer would dangle into the next test.
    BindCorrectionBlock(nullptr);
    DatabaseTest::TearDown();
  }
  // A record with only its barcode and title set by the caller; a title that is too long is cut to
  // the field's size.
  static CdRecord Titled(const char* barcode, const char* title) {
    CdRecord r = Record(barcode);
    std::snprintf(r.title, sizeof r.title, "%s", title);
    return r;
  }
  ListView DatabaseView() {
    ListView v = make_list_view(DATA, ROWS_DATABASE_WIDE, 0, 3, 78, 18, "CDﾃﾞｰﾀ"_sj);
    // The view covers the whole capacity and not just the used slots, since empty slots are rows
    // of the list too.
    v.count = ListCapacity(DATA);
    return v;
  }
};

// The time on a record page is the disc's own time; what is stored is corrected forward.
TEST_F(ScreensTest, TypedTimesAreStoredCorrectedAndShownReverseCorrected) {
  // PlayingTime counts seconds, while MinuteSecond holds the digits as typed, with the last two as
  // seconds: 430 is 4:30, or 270 seconds.
  struct Case {
    PlayingTime reference, machine;
    MinuteSecond typed;
    PlayingTime stored;
    MinuteSecond shownAgain;
  } cases[] = {
      {0, 0, 430, 270, 430},          // no correction: ratio 1.0
      {3600, 3000, 430, 324, 418},    // ratio 1.2: 270 x 1.2 + 0.5; shown (2 - 1.2) x 324 - 0.5 = 258 s
      {3820, 3825, 430, 270, 429},    // ratio 0.99869: 269.65 + 0.5; shown 1.00131 x 270 - 0.5 = 269 s
      {3600, 3000, 0, 0, 0},
      {3600, 3000, 999959, 719999, 959958},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CorrectionBlock block;
    block.referenceDiscTime = c.reference;
    block.machineTime = c.machine;
    // Without a reference time both times are 0 here and no ratio can be formed, so 1.0 stands for
    // no correction.
    block.correctionRatio = c.reference > 0 ? CorrectionRatio(c.reference, c.machine) : 1.0;
    BindCorrectionBlock(&block);
    // The largest case: 999959 is 9999 x 60 + 59 = 599999 s; times 1.2 plus 0.5 gives 719999.3,
    // stored as 719999.
    EXPECT_EQ(StoredTime(c.typed), c.stored);
    // The way back multiplies by 2 - ratio and not by 1 / ratio, so a corrected time need not
    // return as typed: 0.8 x 719999 - 0.5 = 575998.7, cut to 575998 s, which is 9599:58.
    // Uncorrected time has to bypass the formula, as 270 - 0.5 would be cut to 4:29 instead of
    // 4:30.
    EXPECT_EQ(ShownMinuteSecond(c.stored), c.shownAgain);
    BindCorrectionBlock(nullptr);
  }
}

TEST_F(ScreensTest, TheEditFormStoresTimeAndDatesAndPresetsTheRentalDateWithTheReleaseDate) {
  CdRecord r;
  ClearRecord(&r);
  open_record_page();
  show_record(r);
  // time (field 5): 4:30; release date (6): typed; rental start (8): its preset.
  device.PushKeys({key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::RETURN, '4', '3', '0', key::RETURN,
                   key::RETURN, '1', '9', '9', '7', '0', '2', '2', '4', key::RETURN, key::DOWN, key::RETURN,
                   key::HOME_CLR, key::RETURN, key::ESC});
  edit_record_form(&r, 0);
  // No correction block is bound in this test, so 4:30 is stored as its plain 270 seconds.
  EXPECT_EQ(r.time, 270);
  EXPECT_EQ(r.releaseDate, 19970224);
  // No digits are typed into this field. It takes its preset, which is why the release date has to
  // be entered before the field is opened.
  EXPECT_EQ(r.rentalStartDate, 19970224);
  EXPECT_EQ(Text(10, 26, 12), "[     4:30 ]");
  EXPECT_EQ(Text(11, 26, 14), "[ 1997/02/24 ]");
}

TEST_F(ScreensTest, RollUpInTheEditFormStopsAtTheLastSlot) {
  const int last = ListCapacity(DATA) - 1;
  Put(DATA, last, Titled("1", "LAST"));
  CdRecord r = Get(DATA, last);
  open_record_page();
  device.PushKeys({key::ROLL_UP, key::ESC});
  // The form returns the slot it ends on. ROLL UP moves to the next slot, and since there is none
  // after the last, both the slot and the record stay.
  EXPECT_EQ(edit_record_form(&r, last), last);
  EXPECT_STREQ(r.title, "LAST");
  device.PushKeys({key::ROLL_DOWN, key::ESC});
  EXPECT_EQ(edit_record_form(&r, last), last - 1);
  // Paging back loads the slot before into r, and that slot is empty. The caller's record is thus
  // replaced, not only the position.
  EXPECT_EQ(r.inUse, 0);
}

// Rows are clipped to their columns with whole characters and a "*" where a text is cut.
TEST_F(ScreensTest, DatabaseRowsClipTitlesToTheirColumn) {
  ListView v = DatabaseView();
  struct Case {
    const char* title;
    const char* shown;  // the 26 columns of the title
  } cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1", "ABCDEFGHIJKLMNOPQRSTUVWXY*"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXかな"_sj, "ABCDEFGHIJKLMNOPQRSTUVWX**"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYかな"_sj, "ABCDEFGHIJKLMNOPQRSTUVWXY*"},
      {"SHORT", "SHORT                     "},
  };
  // A cut text keeps 25 columns and puts "*" in the 26th. After 24 letters a two-byte character
  // would need columns 25 and 26, so it is dropped whole and column 25 gets a "*" as well. After
  // 25 letters the character starts in column 26 and a single "*" is enough.
  for (const Case& c : cases) {
    std::string row = list_row_text(v, 0, Titled("1", c.title));
    // The row starts with six columns of number and a bracket, so the title begins at offset 7.
    EXPECT_EQ(row.substr(7, 26), c.shown) << c.title;
    EXPECT_EQ(row.size(), 76u);
  }
  CdRecord empty;
  ClearRecord(&empty);
  // An empty slot still shows its number, counted from 1: slot 499 is "   500", and 6 + 70 blanks
  // make the full 76 columns.
  EXPECT_EQ(list_row_text(v, 499, empty), "   500" + std::string(70, ' '));
  // Every form fills its window's inside exactly.
  const struct {
    RowFormat format;
    int width;
  } forms[] = {{ROWS_DATABASE_NARROW, 62}, {ROWS_MATCH, 61}, {ROWS_EXTRACTION, 79}, {ROWS_DELETION, 75},
               {ROWS_NEW_REGISTRATION, 75}, {ROWS_ADDITION, 79}, {ROWS_DISTRIBUTION, 79}};
  for (const auto& f : forms) {
    ListView w = make_list_view(DATA, f.format, 0, 3, f.width, 13, "");
    // The frame takes one column on each side, so the text is two shorter than the window. Used
    // and empty records are both measured, because a short row would leave old text standing and a
    // long one would run over the frame.
    EXPECT_EQ(list_row_text(w, 0, Titled("1", "T")).size(), static_cast<size_t>(f.width - 2)) << f.format;
    EXPECT_EQ(list_row_text(w, 0, empty).size(), static_cast<size_t>(f.width - 2)) << f.format;
  }
}

// Each row form puts its columns at fixed places: the number, then each field in its
// brackets at its width, texts cut with "*", numbers and dates as they are.
TEST_F(ScreensTest, EachRowFormLaysOutItsColumns) {
  // The title has 26 letters, enough to fill the widest title column exactly and to be cut in the
  // narrower ones.
  CdRecord r = Titled("4988001234567", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  std::snprintf(r.artist, sizeof r.artist, "%s", "青空バンド"_sj);
  std::snprintf(r.userCode, sizeof r.userCode, "%s", "U-77");
  r.time = 270;
  r.trackPosition = 3;
  r.trackCount = 12;
  r.releaseDate = 19970812;
  r.rentalStartDate = 19970901;
  // Counted from 0. The fill form prints this position as 42 in its number column, where the other
  // forms print the row's own number, 1.
  r.registrationPosition = 41;
  const struct {
    RowFormat format;
    // Chooses the second column and the date of the extraction form: 0 shows the barcode and 1 the
    // user code, both with the rental date, and 4 shows the artist with the release date.
    int keyType;
    // The fill form's last column is the difference to this time: 300 - 270 = 30 seconds, shown as
    // 0:30.
    int64_t reference;
    std::string row;
  } cases[] = {
      {ROWS_MATCH, 0, 0, "    1[ABCDEFGHIJKLMNO*]["s + "青空バンド      "_sj + "][    4:30][ 3/12] "},
      {ROWS_EXTRACTION, 0, 0,
       "    1[ABCDEFGHIJKLMNOPQRS*][4988001234567     ][    4:30][ 3/12][1997/09/01] "},
      {ROWS_EXTRACTION, 1, 0, "    1[ABCDEFGHIJKLMNOPQRS*][U-77              ][    4:30][ 3/12][1997/09/01] "},
      {ROWS_EXTRACTION, 4, 0,
       "    1[ABCDEFGHIJKLMNOPQRS*]["s + "青空バンド        "_sj + "][    4:30][ 3/12][1997/08/12] "},
      {ROWS_DELETION, 0, 0,
       "    1[ABCDEFGHIJKLMNO*]["s + "青空バンド  "_sj + "][    4:30][ 3/12][----/--/-- --:--] "},
      {ROWS_ADDITION, 0, 0,
       "    1[ABCDEFGHIJKLMNO*]["s + "青空バンド  "_sj + "][    4:30][ 3/12][1997/08/12][97/09/01] "},
      {ROWS_DISTRIBUTION, 0, 0,
       "  1[ABCDEFGHIJKLMNOPQRSTUVWXYZ]["s + "青空バンド                "_sj + "][    4:30][ 3/12] "},
      {ROWS_FILL, 0, 300, "    42[ABCDEFGHIJKLMNO*]["s + "青空バンド      "_sj + "][    4:30][    0:30] "},
  };
  for (const auto& c : cases) {
    ListView v = make_list_view(DATA, c.format, 0, 3, 79, 13, "");
    v.keyType = c.keyType;
    v.reference = c.reference;
    // The deletion form prints dashes for the record's unset deletion time. The addition form has
    // room for two dates and shortens the year of the second to two digits.
    EXPECT_EQ(list_row_text(v, 0, r), c.row) << c.format << " " << c.keyType;
  }
}

TEST_F(ScreensTest, PagingAndJumpingIn500Slots) {
  ListView v = DatabaseView();
  list_open(v);
  // f･3 JUMP, through the entry every list has and the step its loop follows.
  KeyTable jump;
  add_jump_entry(jump, v);
  device.PushKeys({'5', '0', '0', key::RETURN});
  KeyStep step;
  // Running the entry only asks for the number and fills in the step; the view moves when
  // follow_list_step carries that step out.
  ASSERT_TRUE(run_key_entry(jump, FKey(3), &step));
  int value = 0;
  EXPECT_TRUE(follow_list_step(v, step, {}, &value));
  // The window shows 15 rows, so the last page starts at 500 - 15 = 485. The typed 500 counts from
  // 1 and becomes slot 499, on the bottom row.
  EXPECT_EQ(v.top, 485);
  EXPECT_EQ(v.current, 499);
  EXPECT_EQ(Text(19, 1, 6), "   500");
  // SHIFT+ROLL UP does nothing once the top is within the last 100; without SHIFT the last page.
  v.top = 420;
  // The top was set by hand, so the cursor row is set with it and the list drawn again before keys
  // are applied.
  v.window.cursorRow = 0;
  list_draw(v);
  auto roll = [&](uint8_t modifiers) {
    device.PushKey(key::ROLL_UP, modifiers);
    // The key goes through the keyboard and is read back, so that list_move gets it together with
    // its modifiers.
    list_move(v, read_key(0));
  };
  roll(shift::SHIFT);
  // 420 is past 400, where the last 100 slots begin, so the large step is refused and not
  // shortened.
  EXPECT_EQ(v.top, 420);
  roll(0);
  // A page is 15 rows: 420 + 15 = 435.
  EXPECT_EQ(v.top, 435);
  v.top = 480;
  roll(0);
  // 480 + 15 would be 495 and leave blank rows below slot 499, so the top stops at 485. Another
  // page from there changes nothing.
  EXPECT_EQ(v.top, 485);
  roll(0);
  EXPECT_EQ(v.top, 485);
  // The current slot has to remain the top plus the cursor row, also where the top was held back.
  EXPECT_EQ(v.current, 485 + v.window.cursorRow);
}

TEST_F(ScreensTest, RangeTargetsAreCheckedBeforeAnythingIsWritten) {
  ListView v = DatabaseView();
  Put(DATA, 10, Record("11"));
  // One RETURN for each of the two refusals; the check that passes shows no message and reads no
  // key.
  device.PushKeys({key::RETURN, key::RETURN});
  // Slots 9 to 11 would land on 10 to 12. Slot 10 is in use, and that it belongs to the source
  // range itself does not excuse it.
  EXPECT_NE(check_range_target(v, 9, 11, 10, RANGE_COPY), 0);
  EXPECT_TRUE(Shown("複写先に登録済み場所が存在します。"_sj));
  // Three entries from 498 would need slot 500, one past the end. From 497 they end exactly on
  // 499, which is allowed.
  EXPECT_NE(check_range_target(v, 0, 2, 498, RANGE_COPY), 0);
  EXPECT_TRUE(Shown("範囲指定が多すぎます。"_sj));
  EXPECT_EQ(check_range_target(v, 0, 2, 497, RANGE_COPY), 0);
}

// Moves and copies onto the empty tail of their own range land each entry once.
TEST_F(ScreensTest, RangeMovesAndCopiesLandEachEntryOnce) {
  ListView v = make_list_view(ADD_, ROWS_ADDITION, 0, 3, 79, 18, "");
  v.count = ListCapacity(ADD_);
  RangeHooks h;
  auto run = [&](RangeOperation op, int start, int end, int destination) {
    v.range = RangeSelection{true, false, true, start, end, destination};
    // The operation asks before it writes, so the answer has to be waiting.
    device.PushKey('y');
    return op == RANGE_MOVE ? range_move(v, h) : range_copy(v, h);
  };
  Put(ADD_, 4, Record("5"));
  Put(ADD_, 5, Record("6"));
  Put(ADD_, 6, Record("7"));
  ASSERT_EQ(run(RANGE_MOVE, 6, 4, 19), 0);  // 5 to 7 onto 20, given backwards
  for (int i = 4; i <= 6; ++i) EXPECT_EQ(Get(ADD_, i).inUse, 0) << i;
  // The order of the entries is kept although the range was given backwards: slot 19 holds barcode
  // 5, slot 20 holds 6 and slot 21 holds 7, the slot less 14.
  for (int i = 19; i <= 21; ++i) EXPECT_EQ(std::string(Get(ADD_, i).barcode), std::to_string(i - 14)) << i;
  ClearListFrom(ADD_, 0);
  Put(ADD_, 4, Record("5"));
  // Slots 4 to 6 go to 5 to 7. Moving slot by slot from the front would put the entry into slot 5,
  // then pick it up there again and carry it on to 6 and 7. It has to end in slot 5 alone.
  ASSERT_EQ(run(RANGE_MOVE, 4, 6, 5), 0);  // onto the empty rest of its own range
  EXPECT_EQ(Get(ADD_, 4).inUse, 0);
  EXPECT_STREQ(Get(ADD_, 5).barcode, "5");
  EXPECT_EQ(Get(ADD_, 6).inUse, 0);
  EXPECT_EQ(Get(ADD_, 7).inUse, 0);
  // The same overlap for a copy: the source slot 5 keeps its entry, slot 6 gets the one copy, and
  // 7 and 8 stay empty.
  ASSERT_EQ(run(RANGE_COPY, 5, 7, 6), 0);
  EXPECT_STREQ(Get(ADD_, 5).barcode, "5");
  EXPECT_STREQ(Get(ADD_, 6).barcode, "5");
  EXPECT_EQ(Get(ADD_, 7).inUse, 0);
  EXPECT_EQ(Get(ADD_, 8).inUse, 0);
}

TEST_F(ScreensTest, DeleteAndCloseOnTheLastSlotClearsItIntoTheDeletionList) {
  const int last = ListCapacity(DATA) - 1;
  Put(DATA, last, Titled("9", "GONE"));
  // Nothing follows the last slot that could move up into it, so it has to be emptied on its own.
  ASSERT_EQ(delete_and_close(last), 0);
  EXPECT_EQ(Get(DATA, last).inUse, 0);
  EXPECT_STREQ(Get(DEL_, 0).title, "GONE");
  EXPECT_GT(Get(DEL_, 0).deletedAt, 0);
  Put(DATA, 0, Titled("1", "FIRST"));
  Put(DATA, 1, Titled("2", "SECOND"));
  // With an entry behind it, the deleted slot is closed: "SECOND" moves from slot 1 to slot 0.
  ASSERT_EQ(delete_and_close(0), 0);
  EXPECT_STREQ(Get(DATA, 0).title, "SECOND");
  // The deletion list takes new entries at the top, so "FIRST" now stands where "GONE" was.
  EXPECT_STREQ(Get(DEL_, 0).title, "FIRST");
}

TEST_F(ScreensTest, ThePickerTakesOnlyUsedSlots) {
  Put(DATA, 1, Titled("2", "USED"));
  int chosen = -1;
  CdRecord r;
  // RETURN and f･10 both fall on the empty slot 0 and must do nothing. After DOWN the same RETURN
  // takes slot 1.
  device.PushKeys({key::RETURN, FKey(10), key::DOWN, key::RETURN});
  EXPECT_EQ(pick_database_record(0, &chosen, &r), key::RETURN);
  EXPECT_EQ(chosen, 1);
  EXPECT_STREQ(r.title, "USED");
  device.PushKeys({key::ESC});
  EXPECT_EQ(pick_database_record(-1, &chosen, &r), key::ESC);
}

TEST_F(ScreensTest, AMatchListOfThreeShowsTenRowsAndDeletingAnEntryClearsItsDatabaseSlot) {
  for (int i = 0; i < 3; ++i) Put(DATA, 5 + i, Titled(("49" + std::to_string(i)).c_str(), "M"));
  // The key is a beginning: "49" finds the barcodes 490, 491 and 492 in slots 5 to 7.
  CdRecord key = Record("49");
  SearchSpec query;
  ASSERT_EQ(collect_matches(key, &query), 0);
  query.listColumn = 18;
  query.listRow = 10;
  query.listMode = MatchListMode::DELETION;
  // The list works with the count in the query, so it is copied there from the search that has
  // just run.
  query.listCount = static_cast<int16_t>(search_state().matchCount);
  // DOWN goes to the second match, barcode 491 in slot 6, and RETURN deletes it.
  device.PushKeys({key::DOWN, key::RETURN, key::ESC});
  ASSERT_EQ(match_list(&query, key), 0);
  EXPECT_TRUE(Shown("検出ﾃﾞｰﾀ数=[    3]"_sj));
  // Only three entries match, so a row numbered 10 proves that the window keeps its ten rows.
  EXPECT_TRUE(Shown("  10  "));
  EXPECT_EQ(query.listCount, 2);
  // The slot is emptied where it is and the gap stays open, unlike in delete_and_close, so the
  // slots of the other matches remain right.
  EXPECT_EQ(Get(DATA, 6).inUse, 0);
  EXPECT_STREQ(Get(DEL_, 0).barcode, "491");
  EXPECT_EQ(Get(DATA, 5).inUse, 1);
}

TEST_F(ScreensTest, TheExtractionListMarkModeTakesTheCurrentEntryWhenNothingIsMarked) {
  Put(REF_, 0, Record("A"));
  Put(REF_, 1, Record("B"));
  ExtractSpec query;
  query.mode = ExtractMode::BY_KEY;
  query.listRow = 10;
  query.listMode = ExtractionListMode::MARK;
  query.listCount = 2;
  device.PushKeys({key::DOWN, FKey(10)});
  ASSERT_EQ(extraction_list(&query, Record("")), 0);
  EXPECT_EQ(query.listResult, ExtractionResult::CHOSEN);
  // Nothing was marked before f･10, so the entry under the cursor, number 1, is marked in its
  // place and entry 0 is left alone.
  EXPECT_FALSE(is_marked(0));
  EXPECT_TRUE(is_marked(1));
  // RETURN marks without moving the cursor, so two DOWNs lead from entry 0 to entry 2.
  device.PushKeys({key::RETURN, key::DOWN, key::DOWN, key::RETURN, FKey(10)});
  ASSERT_EQ(extraction_list(&query, Record("")), 0);
  EXPECT_TRUE(is_marked(0));
  // The mark from the first run is gone: each run of the list starts with nothing marked.
  EXPECT_FALSE(is_marked(1));
  EXPECT_TRUE(is_marked(2));
  EXPECT_FALSE(is_marked(500));
}

// ESC in the key-text window, and ESC or f･10 on the from date, end the whole dialog with
// key 27 (the kind menu does not come back: the keyboard would run out).
TEST_F(ScreensTest, CancellingTheKeyEntryEndsTheExtractDialog) {
  data_file_state().loaded[DATA] = 1;
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
  } cases[] = {
      {"ESC in the barcode window", {'1', '1', key::ESC}},
      {"ESC in the artist window", {'6', '4', key::ESC}},
      {"ESC on the from date", {'1', '5', key::ESC}},
      {"f･10 on the from date"_sj, {'2', '7', FKey(10)}},
      {"ESC on the to date, then on the from date", {'1', '6', key::RETURN, key::ESC, key::ESC}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keys left over from a case that ended early would otherwise steer the next dialog.
    device.script.clear();
    for (KeyCode k : c.keys) device.PushKey(k);
    int key = 0;
    ExtractSpec result;
    // Cancelling is not an error: the dialog returns 0 and reports the cancel through key, which
    // starts at 0 so that the 27 must come from the dialog. In the last case ESC on the to date
    // only goes back to the from date, and the second ESC ends the dialog.
    EXPECT_EQ(extract_dialog(ExtractionListMode::VIEW, &key, &result), 0);
    EXPECT_EQ(key, 27);
  }
}

TEST_F(ScreensTest, ACodeNobodyCarriesGivesAnEmptyPageWithThatCode) {
  Put(DATA, 0, Titled("4901", "THERE"));
  CdRecord work = Get(DATA, 0);
  // Position and found start with values other than 0, and work starts as a real record, so the
  // checks below show that the lookup resets them and does not merely leave them alone.
  int k = 0, position = 7, found = 1;
  device.PushText("777");
  device.PushKey(key::RETURN);
  ASSERT_EQ(lookup_code(true, true, 2, 21, &work, &k, &position, &found), 0);
  EXPECT_EQ(k, key::RETURN);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(position, 0);
  // The new page keeps the code that was typed, ready for registering, while the title of the
  // record held before is gone.
  EXPECT_STREQ(work.barcode, "777");
  EXPECT_EQ(work.title[0], '\0');
  // A blank code line matches nothing, even with records in the database.
  device.PushKey(key::RETURN);
  ASSERT_EQ(lookup_code(false, false, 2, 22, &work, &k, &position, &found), 0);
  EXPECT_EQ(found, 0);
}

TEST_F(ScreensTest, RegisteringANewBarcodeTakesTheFirstEmptySlotAndAFullDatabaseRefuses) {
  Put(DATA, 0, Record("1"));
  Put(DATA, 2, Record("3"));
  CdRecord r = Titled("NEW", "NEW");
  device.PushKey('y');
  ASSERT_EQ(register_record(&r), 0);
  // Slot 1 is the gap between two used slots. It is filled first, ahead of the free slots behind
  // slot 2.
  EXPECT_STREQ(Get(DATA, 1).barcode, "NEW");
  EXPECT_STREQ(Get(NEW_, 0).barcode, "NEW");
  // Fills every slot, those used above included, so no gap is left to take the next record.
  for (int i = 0; i < ListCapacity(DATA); ++i) Put(DATA, i, Record(("X" + std::to_string(i)).c_str()));
  CdRecord more = Titled("MORE", "MORE");
  // The question is still asked with a full database; the added RETURN answers the message that
  // follows the refusal.
  device.PushKeys({'y', key::RETURN});
  EXPECT_EQ(register_record(&more), -1);
  EXPECT_TRUE(Shown("ﾃﾞｰﾀは全て登録されています。"_sj));
}

}  // namespace
}  // namespace velm

namespace velm {
namespace {

// The ten labels of row 23 and the five of row 24 as a frame shows them, blanks cut.
std::vector<std::string> Bars(const ScreenGrid& g) {
  // Labels are seven columns apart, with a wider gap between the fifth and the sixth (32 to 42).
  // The five labels of row 24 stand below the last five of row 23, hence the index from 5 on.
  static const int kColumns[10] = {4, 11, 18, 25, 32, 42, 49, 56, 63, 70};
  std::vector<std::string> labels;
  auto label = [&](int row, int column) {
    std::string text = test::GridText(g, row, column, 6);
    // A field of blanks gives npos, and npos + 1 wraps to 0, so an unused key becomes an empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  for (int c : kColumns) labels.push_back(label(23, c));
  for (int i = 5; i < 10; ++i) labels.push_back(label(24, kColumns[i]));
  return labels;
}

// Builds the 15 strings in the order Bars reads them. Trailing blanks are cut in the same way,
// while leading blanks count, since they place a label within its field. Without vf the five
// labels of row 24 have to be empty.
std::vector<std::string> Expected(std::initializer_list<const char*> ten, bool vf) {
  std::vector<std::string> out;
  for (const char* l : ten) {
    std::string s = l;
    out.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
  }
  for (int i = 1; i <= 5; ++i) out.push_back(vf ? " vf･"_sj + std::to_string(i) : "");
  return out;
}

TEST_F(ScreensTest, EveryListsCommandBarsAreTheLabelsOfItsModes) {
  Put(REF_, 0, Record("A"));
  Put(BAGR, 0, Record("A"));
  // Looks at the frame of the last wait for a key, since the list has already closed by the time
  // the bars are compared.
  auto shown = [&] { return Bars(LastWait()); };
  struct Case {
    const char* name;
    std::function<void()> open;
    std::vector<std::string> bars;
  };
  auto match = [&](int mode) {
    // The returned function runs later, from the case table, when this call's parameter no longer
    // exists. The mode is therefore captured by value.
    return [&, mode] {
      SearchSpec query;
      query.listMode = static_cast<MatchListMode>(mode);
      query.listCount = 1;
      query.listColumn = 18;
      query.listRow = 10;
      device.PushKeys({key::ESC});
      match_list(&query, Record("A"));
    };
  };
  auto extraction = [&](int mode) {
    return [&, mode] {
      ExtractSpec query;
      query.listMode = static_cast<ExtractionListMode>(mode);
      query.listCount = 1;
      query.listRow = 10;
      device.PushKeys({key::ESC});
      extraction_list(&query, Record(""));
    };
  };
  auto stamp = [&](bool deletion, int mode) {
    return [&, deletion, mode] {
      int entry = 0;
      ListResult result = ListResult::CLOSED;
      // Both lists are flagged as loaded, since the same opener serves either of them.
      data_file_state().loaded[DEL_] = data_file_state().loaded[NEW_] = 1;
      device.PushKeys({key::ESC});
      const ListMode m = static_cast<ListMode>(mode);
      deletion ? deletion_list(4, 10, m, &entry, &result) : new_registration_list(4, 10, m, &entry, &result);
    };
  };
  auto addition = [&](int mode) {
    return [&, mode] {
      int entry = 0;
      ListResult result = ListResult::CLOSED;
      data_file_state().loaded[ADD_] = 1;
      // In mode 0 ESC does not close the list by itself: two more keys answer what comes after it.
      // In mode 1 they would stay unread in the script.
      if (mode == 0)
        device.PushKeys({key::ESC, 'q', 'y'});
      else
        device.PushKeys({key::ESC});
      addition_list(0, 3, static_cast<ListMode>(mode), &entry, &result);
    };
  };
  const Case cases[] = {
      {"match 0", match(0), Expected({" 取消"_sj, "", " JUMP", "再検索"_sj, " 消去"_sj, "  ↑"_sj, "  ↓"_sj, " 削除"_sj, " 追加"_sj, " 設定"_sj}, true)},
      {"match 1", match(1), Expected({" 取消"_sj, "", " JUMP", "", "", "  ↑"_sj, "  ↓"_sj, " 全て"_sj, " ない"_sj, " 取得"_sj}, true)},
      {"match 2", match(2), Expected({" 取消"_sj, "", " JUMP", "", "", "  ↑"_sj, "  ↓"_sj, "", "", " 取得"_sj}, true)},
      {"match 3", match(3), Expected({" 終了"_sj, "", " JUMP", "", " 範囲"_sj, "  ↑"_sj, "  ↓"_sj, "", "", " 削除"_sj}, true)},
      {"extraction 1", extraction(1), Expected({" 終了"_sj, "", " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 終了"_sj}, true)},
      {"extraction 2", extraction(2), Expected({" 終了"_sj, " ﾌｧｲﾙ"_sj, " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 取得"_sj}, true)},
      {"extraction 3", extraction(3), Expected({" 終了"_sj, "", " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 取得"_sj}, true)},
      {"extraction 4", extraction(4), Expected({" 終了"_sj, "", " JUMP", "並び換"_sj, "", " 頁↑"_sj, " 頁↓"_sj, "", "", " 移動"_sj}, true)},
      {"deletion 0", stamp(true, 0), Expected({" 終了"_sj, "", " JUMP", "", "", "", "", "", "", " 消去"_sj}, false)},
      {"deletion 1", stamp(true, 1), Expected({" 取消"_sj, "", " JUMP", "", "", "", "", "", "", " 取得"_sj}, false)},
      {"new registration 1", stamp(false, 1), Expected({" 取消"_sj, "", " JUMP", "", "", "", "", "", "", " 取得"_sj}, false)},
      {"addition 0", addition(0), Expected({" 終了"_sj, " ﾌｧｲﾙ"_sj, " JUMP", " 並換"_sj, " 抽出"_sj, " 選択"_sj, " 表示"_sj, " 登録"_sj, " 移動"_sj, " 消去"_sj}, false)},
      {"addition 1", addition(1), Expected({" 取消"_sj, " ﾌｧｲﾙ"_sj, " JUMP", "", "", "", "", "s+追加"_sj, " 追加"_sj, " 取得"_sj}, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Blanks both rows, so that labels left by the list before cannot pass for this one's.
    row23_clear();
    row24_clear();
    c.open();
    EXPECT_EQ(shown(), c.bars);
  }
  // The database list's two modes, from their tables as the screen draws them.
  const char* labels[10];
  const char* vf[5];
  // Takes the labels straight from the key table, without opening the screen. They are compared
  // uncut, so the blanks in the strings below matter, and the vf labels are filled in but not
  // checked.
  key_table_labels(database_list_keys(LIST_EDIT), labels, vf);
  const char* const edit[10] = {" 終了"_sj, " ﾌｧｲﾙ"_sj, " JUMP", "並び換"_sj, " 抽出"_sj, "", "", "", "", " 消去"_sj};
  for (int i = 0; i < 10; ++i) EXPECT_STREQ(labels[i], edit[i]) << i;
  // The same arrays are filled again, so the edit labels have to be compared before this call.
  key_table_labels(database_list_keys(LIST_PICK), labels, vf);
  const char* const pick[10] = {" 取消"_sj, "", " JUMP", "", " 抽出"_sj, "", "", "", "", " 取得"_sj};
  for (int i = 0; i < 10; ++i) EXPECT_STREQ(labels[i], pick[i]) << i;
}

}  // namespace
}  // namespace velm
