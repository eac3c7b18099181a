// The CD database through velm as a person uses it: the registration list, the record
// page, code lookups, registering, deleting, extraction, sorting, ranges and saving.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/terminal_harness.h"
#include "tests/e2e/velm_files.h"
#include "tests/e2e/velm_walk.h"

namespace velm::test {
namespace {

// Each test writes a folder of data files in a known state, runs velm on it in a terminal, sends
// keys as a person would and checks the text on the screen. PreparedFolder makes the folder, and
// the DatabaseWalk fixture starts the program, opens record pages, fills form fields and leaves
// again. A helper waits for the text of the screen it expects before the next step relies on it,
// so the keys have to follow the program's order of screens. Tests about stored data leave with S
// first and then read the files back, because the files are the evidence that a change was saved.
FileRecord Disc(const std::string& barcode, const std::string& title, const std::string& artist, int release) {
  FileRecord r;
  r.barcode = barcode;
  r.title = title;
  r.artist = artist;
  // Without a blank, find gives npos and substr keeps the whole name: "BEATLES" stays as it is,
  // while "MILES DAVIS" gives "MILES".
  r.artistCode = artist.substr(0, artist.find(' '));
  r.time = 2820;
  r.releaseDate = release;
  r.rentalStartDate = release;
  r.kind = 1;
  return r;
}

FileRecord Empty() {
  FileRecord r;
  // Disc leaves inUse at its default, so a slot counts as empty only when the flag is cleared
  // here.
  r.inUse = 0;
  return r;
}

// A database of 500 slots with records at 1, 2, 4, 10 and 11 (shown positions), and
// empty deletion and new-registration lists.
std::string PreparedFolder(const std::string& name, std::vector<FileRecord> deleted = {}) {
  std::string dir = MakeVelmFolder(name);
  // The index is the shown position minus one: data[9] is position 10. The slots between the
  // records must be written as empty ones, or the later records would move up.
  std::vector<FileRecord> data(11, Empty());
  data[0] = Disc("4901111111111", "ABBEY ROAD", "BEATLES", 19690926);
  data[1] = Disc("4902222222222", "LET IT BE", "BEATLES", 19700508);
  data[3] = Disc("1234567890123", "KIND OF BLUE", "MILES DAVIS", 19590817);
  data[9] = Disc("5550000000010", "TENTH", "SOMEONE", 19800101);
  data[10] = Disc("5550000000011", "ELEVENTH", "SOMEONE", 19810101);
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, data);
  WriteDataFile(dir + "/CD_SYS/CD_DEL.VLM", 4, deleted);
  WriteDataFile(dir + "/CD_SYS/CD_NEW.VLM", 6, {});
  return dir;
}

class DatabaseWalk : public VelmWalk {
 protected:
  // The folder must hold a record titled ABBEY ROAD near the top of the list, since its appearance
  // is the sign that the list has been drawn. A test that has renamed or moved that record has to
  // open the screen by itself.
  void Start(const std::string& dir, std::vector<std::string> args = {"-END", "-NOTCIPHER"}) {
    Launch(dir, args);
    Step([&] { t->SendText("2"); });
    ASSERT_TRUE(t->WaitForText("[ ﾃﾞｰﾀ登録 ]"));
    ASSERT_TRUE(t->WaitForText("ABBEY ROAD"));
    t->Settle();
  }
  // Leaves the registration screen with S (save) or Q (discard) and waits for the menu.
  void Leave(const char* answer) {
    // Call this from the registration list, where ESC brings up the closing question. The first
    // letter of the answer decides which confirmation is expected. Tests read the data files
    // straight after Leave("s"), so it returns only once the main menu is back.
    Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t->WaitForText("終了します  S.登録終了  Q.破棄終了"));
    Type(answer);
    ASSERT_TRUE(t->WaitForText(answer[0] == 's' ? "登録終了します！" : "破棄終了します！"));
    Type("y");
    ASSERT_TRUE(t->WaitForText("最適化処理"));
  }
  // The record page of the slot under the cursor.
  void OpenPage() {
    Enter();
    ASSERT_TRUE(t->WaitForText("[ ﾊﾞｰｺｰﾄﾞ入力  ]"));
    t->Settle();
  }
  // Edits a text field of the edit form: the form is open on field 0.
  void EditText(int downs, const std::string& text) {
    // The steps count from the field the cursor is on, not from the top of the form. Enter opens
    // the field, forty deletes remove the old text, which is shorter than that in these tests, and
    // the last Enter takes the new text and moves on one field.
    for (int i = 0; i < downs; ++i) Key(VTERM_KEY_DOWN);
    Enter();
    for (int i = 0; i < 40; ++i) t->SendKey(VTERM_KEY_DEL);
    Type(text);
    Enter();
  }
};

TEST_F(DatabaseWalk, BarcodePrefixListsTheMatchesAndOneIsTaken) {
  Start(PreparedFolder("prefix"));
  OpenPage();
  EXPECT_NE(t->Row(8).find("ABBEY ROAD"), std::string::npos) << t->Row(8);
  // Two barcodes start with 49, those at positions 1 and 2, so the list must count 2 and leave out
  // 1234567890123.
  Type("49");
  Enter();
  ASSERT_TRUE(t->WaitForText("一致ﾃﾞｰﾀ"));
  EXPECT_TRUE(Shows("検出ﾃﾞｰﾀ数=[    2]"));
  EXPECT_TRUE(Shows("LET IT BE"));
  EXPECT_FALSE(Shows("KIND OF BLUE"));
  // The cursor starts on the first match, so one step down takes the second, and both its barcode
  // and its title must reach the page.
  Key(VTERM_KEY_DOWN);
  Enter();
  ASSERT_TRUE(t->WaitForText("[ 4902222222222  ]"));
  EXPECT_NE(t->Row(8).find("LET IT BE"), std::string::npos) << t->Row(8);
  // ESC in the match list: an empty page.
  Type("49");
  Enter();
  ASSERT_TRUE(t->WaitForText("一致ﾃﾞｰﾀ"));
  Key(VTERM_KEY_ESCAPE);
  EXPECT_FALSE(Shows("LET IT BE"));
  EXPECT_NE(t->Row(5).find("[                ]"), std::string::npos) << t->Row(5);
  EXPECT_NE(t->Row(8).find("[                                          ]"), std::string::npos) << t->Row(8);
  // A barcode no record carries gives a page holding just that barcode.
  Type("777");
  // No prepared barcode starts with 777, so no match list comes up and the typed code stays on the
  // page.
  Enter();
  EXPECT_NE(t->Row(5).find("[ 777            ]"), std::string::npos) << t->Row(5);
  Key(VTERM_KEY_ESCAPE);
  Leave("q");
}

TEST_F(DatabaseWalk, NewRecordGoesToTheFirstFreeSlotAndIsFoundByItsArtistCode) {
  Start(PreparedFolder("register"));
  OpenPage();
  // An unknown barcode starts an empty page, which is what makes the later registration an
  // addition and not a replacement.
  Type("777");
  Enter();
  Fn(3);
  ASSERT_TRUE(t->WaitForText("CDﾃﾞｰﾀ参照位置"));
  // Two steps down from field 0 reach the artist code. Its closing Enter moves to field 3, the
  // title, so the next call needs no steps.
  EditText(2, "NEWART");
  EditText(0, "NEW ONE");  // Enter moved the form on to the title
  Key(VTERM_KEY_ESCAPE);
  Fn(6);
  ASSERT_TRUE(t->WaitForText("登録します。"));
  Type("y");
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("[ ﾃﾞｰﾀ登録 ]"));
  // Positions 1 and 2 are taken, so the record lands on 3. Position 1 is drawn on row 5, which
  // puts position 3 on row 7.
  EXPECT_NE(t->Row(7).find("    3[NEW ONE"), std::string::npos) << t->Row(7);
  // Found again by its artist code through the extraction.
  Fn(5);
  ASSERT_TRUE(t->WaitForText("6:全て"));
  Type("6");
  ASSERT_TRUE(t->WaitForText("3:ｱｰﾁｽﾄｺｰﾄﾞ"));
  Type("3");
  Type("NEWART");
  Enter();
  ASSERT_TRUE(t->WaitForText("抽出ﾃﾞｰﾀ"));
  EXPECT_TRUE(Shows("検出ﾃﾞｰﾀ数=[    1]"));
  EXPECT_TRUE(Shows("[NEWART"));
  Enter();  // go to it
  ASSERT_TRUE(t->WaitForText("[ ﾃﾞｰﾀ登録 ]"));
  int row = RowOf("NEW ONE");
  // RowOf gives -1 for text that is not on the screen, and Cell needs a real row.
  ASSERT_GT(row, 0);
  // The underline marks the cursor, so this shows that Enter in the extraction list moved the
  // cursor to the record found.
  EXPECT_TRUE(t->Cell(row, 3).underline);
  Leave("s");
  auto saved = ReadDataFile(folder + "/CD_SYS/CD_DATA.VLM");
  bool found = false;
  // The record is searched for by its title, because saving sorts the database and it need not
  // still be at position 3.
  for (const auto& r : saved)
    if (r.title.rfind("NEW ONE", 0) == 0) found = r.barcode == "777" && r.artistCode == "NEWART" && r.inUse == 1;
  EXPECT_TRUE(found);
  auto added = ReadDataFile(folder + "/CD_SYS/CD_NEW.VLM");
  ASSERT_FALSE(added.empty());
  EXPECT_EQ(added[0].barcode, "777");
}

TEST_F(DatabaseWalk, ReplacingThroughTheMatchListKeepsTheOldVersionOnTopOfTheDeletionList) {
  Start(PreparedFolder("replace"));
  OpenPage();
  Fn(3);
  ASSERT_TRUE(t->WaitForText("CDﾃﾞｰﾀ参照位置"));
  // From field 0 the title is three steps down. The barcode stays 4901111111111, which is already
  // registered, so the program has to ask how to register the page.
  EditText(3, "ABBEY ROAD REMASTER");
  Key(VTERM_KEY_ESCAPE);
  Fn(6);
  ASSERT_TRUE(t->WaitForText("登録します。"));
  Type("y");
  ASSERT_TRUE(t->WaitForText("一致ﾃﾞｰﾀ"));  // the registration mode: replace or add
  // Enter takes the entry under the cursor, which is the replacement, as the next message
  // confirms.
  Enter();
  ASSERT_TRUE(t->WaitForText("設定します。(差し替え)"));
  Type("y");
  Fn(8, VTERM_MOD_SHIFT);  // the deletion list
  ASSERT_TRUE(t->WaitForText("削除ﾃﾞｰﾀ"));
  int top = RowOf("削除日時") + 1;
  // The closing bracket after the padding matters: the new title also begins with ABBEY ROAD, and
  // only the old one is followed by blanks up to the bracket.
  EXPECT_NE(t->Row(top).find("   1[ABBEY ROAD      ]"), std::string::npos) << t->Row(top);
  // The first ESC closes the deletion list and the second closes the record page.
  Key(VTERM_KEY_ESCAPE);
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("[ ﾃﾞｰﾀ登録 ]"));
  EXPECT_NE(t->Row(5).find("    1[ABBEY ROAD REMASTER"), std::string::npos) << t->Row(5);
  Leave("s");
  auto deleted = ReadDataFile(folder + "/CD_SYS/CD_DEL.VLM");
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].title, "ABBEY ROAD");
  EXPECT_GT(deleted[0].deletedAt, 0);
}

TEST_F(DatabaseWalk, DeleteByBarcodeClearsTheSlotIntoTheDeletionList) {
  Start(PreparedFolder("delete"));
  // One step down puts the cursor on position 2, so the page opens on LET IT BE.
  Key(VTERM_KEY_DOWN);
  OpenPage();
  ASSERT_TRUE(t->WaitForText("LET IT BE"));
  Fn(7);
  ASSERT_TRUE(t->WaitForText("削除します。"));
  Type("y");
  ASSERT_TRUE(t->WaitForText("一致ﾃﾞｰﾀ"));
  EXPECT_NE(t->Row(23).find("5 範囲"), std::string::npos) << t->Row(23);
  Enter();  // deletes the entry
  // The match list stays open after a deletion and counts again: the barcode had one match, and
  // now it has none.
  EXPECT_TRUE(Shows("検出ﾃﾞｰﾀ数=[    0]"));
  Key(VTERM_KEY_ESCAPE);
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("[ ﾃﾞｰﾀ登録 ]"));
  EXPECT_EQ(RowOf("LET IT BE"), -1);
  // A used slot shows a bracket right after its number, so the blanks here prove that position 2
  // is now empty.
  EXPECT_TRUE(StartsWith(t->Row(5), "│     2     ")) << t->Row(5);  // the page ended on 2
  Leave("s");
  auto deleted = ReadDataFile(folder + "/CD_SYS/CD_DEL.VLM");
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].title, "LET IT BE");
}

TEST_F(DatabaseWalk, ExtractByArtistAndByADateRangeTypedBackwardsThenSortByReleaseDateInReverse) {
  Start(PreparedFolder("extract"));
  Fn(5);
  ASSERT_TRUE(t->WaitForText("6:全て"));
  Type("6");
  Type("4");  // artist
  Type("BEATLES");
  Enter();
  ASSERT_TRUE(t->WaitForText("抽出ﾃﾞｰﾀ"));
  EXPECT_TRUE(Shows("検出ﾃﾞｰﾀ数=[    2]"));
  // The search starts at row 10 because the registration list has the same titles higher up:
  // positions 1, 2 and 4 are on rows 5, 6 and 8.
  EXPECT_TRUE(ShowsFrom(10, "ABBEY ROAD") && ShowsFrom(10, "LET IT BE"));
  EXPECT_FALSE(ShowsFrom(10, "KIND OF BLUE"));
  Key(VTERM_KEY_ESCAPE);
  Fn(5);
  ASSERT_TRUE(t->WaitForText("6:全て"));
  Type("6");
  Type("5");  // release date
  ASSERT_TRUE(t->WaitForText(" 0ｸﾘｱ"));
  // The later date is typed first, and the range must still work. It then runs from 1960 to 1999,
  // which takes in the records of 1969, 1970, 1980 and 1981 and leaves out the one of 1959.
  Type("19991231");
  Enter();
  Type("19600101");
  Enter();
  ASSERT_TRUE(t->WaitForText("抽出ﾃﾞｰﾀ"));
  EXPECT_TRUE(Shows("検出ﾃﾞｰﾀ数=[    4]"));
  EXPECT_FALSE(ShowsFrom(10, "KIND OF BLUE"));
  EXPECT_TRUE(Shows("[発売日    ]"));
  int first = RowOf("[発売日    ]") + 1;
  EXPECT_NE(t->Row(first).find("ABBEY ROAD"), std::string::npos) << t->Row(first);
  // With Shift, F4 sorts the other way round from plain F4. Four rows are checked here because
  // ABBEY ROAD was on top before the sort as well.
  Fn(4, VTERM_MOD_SHIFT);
  ASSERT_TRUE(t->WaitForText("4:発売日"));
  Type("4");
  // Reverse: oldest first.
  EXPECT_NE(t->Row(first).find("ABBEY ROAD"), std::string::npos) << t->Row(first);
  EXPECT_NE(t->Row(first + 1).find("LET IT BE"), std::string::npos) << t->Row(first + 1);
  EXPECT_NE(t->Row(first + 2).find("TENTH"), std::string::npos) << t->Row(first + 2);
  EXPECT_NE(t->Row(first + 3).find("ELEVENTH"), std::string::npos) << t->Row(first + 3);
  Fn(4);
  Type("4");  // newest first
  EXPECT_NE(t->Row(first).find("ELEVENTH"), std::string::npos) << t->Row(first);
  Key(VTERM_KEY_ESCAPE);
  Leave("q");
}

TEST_F(DatabaseWalk, The500SlotListJumpsToItsLastPage) {
  Start(PreparedFolder("browse"));
  EXPECT_TRUE(StartsWith(t->Row(5), "│     1[AB")) << t->Row(5);
  EXPECT_TRUE(StartsWith(t->Row(6), "│     2[LE")) << t->Row(6);
  // The whole row is compared to show that an empty slot has its number and nothing else, not even
  // brackets.
  EXPECT_EQ(t->Row(7), "│     3                                                                      │");
  Fn(3);
  ASSERT_TRUE(t->WaitForText("№"));
  Type("500");
  Enter();
  // A page has fifteen rows, 5 to 19, so with 500 on the last row the first one shows 500 - 14 =
  // 486.
  EXPECT_TRUE(StartsWith(t->Row(5), "│   486  ")) << t->Row(5);
  EXPECT_TRUE(StartsWith(t->Row(19), "│   500  ")) << t->Row(19);
  EXPECT_TRUE(t->Cell(19, 3).underline);  // the cursor row
  Key(VTERM_KEY_HOME);
  EXPECT_TRUE(StartsWith(t->Row(5), "│     1[AB")) << t->Row(5);
  Key(VTERM_KEY_PAGEDOWN);
  // A page down moves by the fifteen rows of a page, from 1 to 16. With Shift it moves by 100,
  // from 16 to 116.
  EXPECT_TRUE(StartsWith(t->Row(5), "│    16  ")) << t->Row(5);
  Key(VTERM_KEY_PAGEDOWN, VTERM_MOD_SHIFT);  // 100 entries
  EXPECT_TRUE(StartsWith(t->Row(5), "│   116  ")) << t->Row(5);
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("終了します  S.登録終了  Q.破棄終了"));
  Key(VTERM_KEY_ESCAPE);  // back to the list
  Leave("q");
}

TEST_F(DatabaseWalk, RangeCopyIsRefusedOntoAUsedSlotAndPastTheEnd) {
  Start(PreparedFolder("range"));
  Fn(3);
  // The range starts at position 10, where the cursor stands after the jump, and two steps down
  // end it at 12.
  Type("10");
  Enter();
  Fn(8);
  ASSERT_TRUE(t->WaitForText("始点選択中"));
  Enter();
  ASSERT_TRUE(t->WaitForText("終点選択中"));
  Key(VTERM_KEY_DOWN);
  Key(VTERM_KEY_DOWN);
  Enter();
  ASSERT_TRUE(t->WaitForText("複写先選択中"));
  // The cursor is still on 12, so one step up aims at 11. The three slots would go to 11, 12 and
  // 13, and the first of them holds ELEVENTH.
  Key(VTERM_KEY_UP);
  Enter();  // position 11 is in use
  ASSERT_TRUE(t->WaitForText("選択範囲を複写します。"));
  Type("y");
  ASSERT_TRUE(t->WaitForText("複写先に登録済み場所が存在します。"));
  Enter();
  ASSERT_TRUE(t->WaitForText("始点選択中"));
  // Three slots onto 499 of 500.
  Enter();
  Key(VTERM_KEY_DOWN);
  Key(VTERM_KEY_DOWN);
  Enter();
  Fn(3);
  // Three slots from 499 would need 499, 500 and 501, one more than the database has. The first
  // Enter below ends the number and the second picks the target.
  Type("499");
  Enter();
  Enter();
  ASSERT_TRUE(t->WaitForText("選択範囲を複写します。"));
  Type("y");
  ASSERT_TRUE(t->WaitForText("範囲指定が多すぎます。"));
  Enter();
  Key(VTERM_KEY_ESCAPE);  // leaves the range mode
  Leave("s");
  auto saved = ReadDataFile(folder + "/CD_SYS/CD_DATA.VLM");
  // Saving packs the records together, so the five prepared ones are all that is read back. A copy
  // would have added more.
  EXPECT_EQ(saved.size(), 5u);  // nothing was copied
}

TEST_F(DatabaseWalk, RangeEraseFillsTheDeletionListAndTheOldestFallsOut) {
  std::vector<FileRecord> deleted;
  for (int i = 0; i < 500; ++i) {
    FileRecord r = Disc("900" + std::to_string(i), "OLD " + std::to_string(i), "X", 20000101);
    // The stamps rise with the index, so OLD 499 has the highest one. It is still the first to go,
    // which shows that the place in the list decides and not deletedAt.
    r.deletedAt = 1000000 + i;
    deleted.push_back(r);
  }
  Start(PreparedFolder("erase", deleted));
  Fn(10);
  ASSERT_TRUE(t->WaitForText("始点選択中"));
  Enter();
  Key(VTERM_KEY_DOWN);
  // The empty slot adds no entry to the deletion list: two new ones and 498 old ones make the 500
  // that the list holds.
  Key(VTERM_KEY_DOWN);  // positions 1 to 3: two used, one empty
  Enter();
  ASSERT_TRUE(t->WaitForText("選択範囲を消去します！！"));
  Type("y");
  ASSERT_TRUE(t->WaitForText("始点選択中"));
  EXPECT_EQ(RowOf("ABBEY ROAD"), -1);
  Key(VTERM_KEY_ESCAPE);
  Leave("s");
  auto saved = ReadDataFile(folder + "/CD_SYS/CD_DEL.VLM");
  ASSERT_EQ(saved.size(), 500u);
  // The range is erased from its start and each record goes on top, so position 2 ends up above
  // position 1.
  EXPECT_EQ(saved[0].title, "LET IT BE");  // newest first
  EXPECT_EQ(saved[1].title, "ABBEY ROAD");
  EXPECT_EQ(saved[2].title, "OLD 0");
  EXPECT_EQ(saved[499].title, "OLD 497");  // OLD 498 and 499 fell out
}

TEST_F(DatabaseWalk, SavedDataIsThereOnTheNextStartAndQDiscards) {
  std::string dir = PreparedFolder("persist");
  Start(dir);
  OpenPage();
  Fn(3);
  ASSERT_TRUE(t->WaitForText("CDﾃﾞｰﾀ参照位置"));
  EditText(3, "CHANGED TITLE");
  Key(VTERM_KEY_ESCAPE);
  Fn(6);
  ASSERT_TRUE(t->WaitForText("登録します。"));
  Type("y");
  ASSERT_TRUE(t->WaitForText("一致ﾃﾞｰﾀ"));
  Enter();
  Type("y");
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("CHANGED TITLE"));
  Leave("s");
  // Saving reorganised the database: newest rental start first.
  auto saved = ReadDataFile(dir + "/CD_SYS/CD_DATA.VLM");
  ASSERT_EQ(saved.size(), 5u);
  // Disc gives the rental start the same date as the release, so the order runs from 1981 down to
  // 1959, with the renamed record fourth.
  EXPECT_EQ(saved[0].title, "ELEVENTH");
  EXPECT_EQ(saved[4].title, "KIND OF BLUE");
  // A change left with Q is gone again.
  Step([&] { t->SendText("2"); });
  // The same process opens the screen again here. Start would not do, since it launches velm and
  // waits for the old title.
  ASSERT_TRUE(t->WaitForText("CHANGED TITLE"));
  t->Settle();
  EXPECT_TRUE(StartsWith(t->Row(5), "│     1[ELEVENTH")) << t->Row(5);
  Step([&] { t->SendKey(VTERM_KEY_DEL, VTERM_MOD_SHIFT); });  // closes the gap at position 1
  EXPECT_TRUE(StartsWith(t->Row(5), "│     1[TENTH")) << t->Row(5);
  Leave("q");
  t->SendText("5");
  ASSERT_TRUE(t->WaitForExit(nullptr));
  t.reset();
  // A new process has nothing but the files to go by, so ELEVENTH on top shows that the discarded
  // change never reached the disk.
  t = std::make_unique<TerminalSession>(VELM_PATH, std::vector<std::string>{"-END", "-NOTCIPHER"}, dir);
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Step([&] { t->SendText("2"); });
  ASSERT_TRUE(t->WaitForText("CHANGED TITLE"));
  t->Settle();
  EXPECT_TRUE(StartsWith(t->Row(5), "│     1[ELEVENTH")) << t->Row(5);
  Leave("q");
}

}  // namespace
}  // namespace velm::test
