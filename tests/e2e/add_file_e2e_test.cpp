// "追加  ﾌｧｲﾙ" through velm: a CSV file imported into the addition list, entries registered
// from there into the database, and the database exported as CSV.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/e2e/velm_files.h"
#include "tests/e2e/velm_walk.h"

namespace velm::test {
namespace {

// Four characters of two bytes each, so 8 bytes of the title field; the expected titles below add
// 32 blanks to reach 40.
const char kKanaSjis[] = "\x83\x4A\x83\x5A\x83\x62\x83\x67";  // カセット in Shift-JIS
const char kKanaUtf8[] = "カセット";

// 50 lines: line 25 has 10 commas only, line 7 carries a katakana title.
std::string CsvLines(const std::string& kana) {
  // Barcodes, artist codes and titles carry the line number, so a record found later can be traced
  // to its line. The other fields are the same in each good line.
  std::string text;
  for (int i = 1; i <= 50; ++i) {
    char line[256];
    if (i == 25) {
      // A good line has 12 commas. This one stops at 10, and Import expects that count in the
      // error message.
      std::snprintf(line, sizeof line, "\"4900000000025\",\"\",\"\",\"BROKEN\",\"X\",4:30,1999/01/01,0/00/00,12,3,1\r\n");
    } else {
      std::string title = i == 7 ? kana : "TITLE " + std::to_string(i);
      std::snprintf(line, sizeof line,
                    "\"490000000000%02d\",\"\",\"ART%02d\",\"%s\",\"ARTIST\",4:30,1999/01/01,2000/01/01,0/00/00,12,3,1,0\r\n", i,
                    i, title.c_str());
    }
    text += line;
  }
  return text;
}

// Cuts a screen text into rows. The text after the last newline is a row too, so an empty text
// gives one empty row.
std::vector<std::string> Split(const std::string& screen) {
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1)
    rows.push_back(screen.substr(start, end - start));
  rows.push_back(screen.substr(start));
  return rows;
}

// Makes a folder whose database, deletion and new-registration files exist but hold no records.
// The addition file is not made here, so the first import asks whether to create it.
std::string PreparedFolder(const std::string& name) {
  std::string dir = MakeVelmFolder(name);
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {});
  WriteDataFile(dir + "/CD_SYS/CD_DEL.VLM", 4, {});
  WriteDataFile(dir + "/CD_SYS/CD_NEW.VLM", 6, {});
  return dir;
}

class AddFileWalk : public VelmWalk {
 protected:
  // Imports CD_TXT\CD_00001.TXT from the add-file menu, continuing after the bad line.
  void Import(bool createAdditionFile) {
    // Each key waits for the screen that takes it, because the program runs on its own terminal
    // and a key sent early could reach the wrong menu. A failed ASSERT leaves only this helper;
    // the test that called it goes on.
    Type("3");
    ASSERT_TRUE(t->WaitForText("ﾃｷｽﾄ読み込み"));
    Type("2");
    ASSERT_TRUE(t->WaitForText("ﾌｧｲﾙ名(READ)"));
    EXPECT_TRUE(Shows("CD_TXT\\CD_00001.TXT"));
    Enter();
    // Pass true when the folder has no addition file yet. With a wrong value the walk would wait
    // for a question that never comes, or leave one unanswered.
    if (createAdditionFile) {
      ASSERT_TRUE(t->WaitForText("追加ﾃﾞｰﾀﾌｧｲﾙを新規作成します。"));
      Type("y");
    }
    ASSERT_TRUE(t->WaitForText("無効な行です！"));
    EXPECT_TRUE(Shows(",の数=[10]"));
    Enter();
    ASSERT_TRUE(t->WaitForText("C.継続"));
    Type("c");
    ASSERT_TRUE(t->WaitForText("追加ﾃﾞｰﾀに読み込みました。"));
    // One unreadable line, the 25th: the import went on after it and took the other 49.
    EXPECT_TRUE(Shows("読めない行=[   1]")) << t->Screen();
    Enter();
    ASSERT_TRUE(t->WaitForText("ｼｽﾃﾑﾃﾞｰﾀ作成"));
  }
  // The addition list from the add-file menu.
  void OpenAdditionList() {
    Type("1");
    ASSERT_TRUE(t->WaitForText("追加ﾃﾞｰﾀ"));
    t->Settle();
  }
};

TEST_F(AddFileWalk, ImportedLinesStandInTheAdditionListLastLineFirst) {
  std::string dir = PreparedFolder("import");
  WriteBytes(dir + "/CD_TXT/CD_00001.TXT", CsvLines(kKanaSjis));
  Launch(dir);
  Import(true);
  OpenAdditionList();
  EXPECT_TRUE(StartsWith(t->Row(5), "│    1[TITLE 50        ][ARTIST      ][    4:30][ 3/12][1999/01/01][ 0/00/00]"))
      << t->Row(5);
  EXPECT_TRUE(StartsWith(t->Row(6), "│    2[TITLE 49")) << t->Row(6);
  EXPECT_EQ(RowOf("BROKEN"), -1);
  Fn(3);
  Type("43");  // line 7: 49 lines were imported, the seventh stands 43rd
  Enter();
  EXPECT_NE(t->Row(5).find("[カセット"), std::string::npos) << t->Row(5);
  Fn(3);
  Type("49");
  Enter();
  // The row is looked up because the jump need not put the last entry at the top. The blank after
  // TITLE 1 keeps TITLE 10 to 19 from matching.
  int last = RowOf("   49[");
  ASSERT_GT(last, 0);
  EXPECT_NE(t->Row(last).find("TITLE 1 "), std::string::npos) << t->Row(last);
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("終了します  S.登録終了  Q.破棄終了"));
  // S and then y save the list on leaving; the file is read only after the program has ended.
  Type("s");
  Type("y");
  ASSERT_TRUE(t->WaitForText("ｼｽﾃﾑﾃﾞｰﾀ作成"));
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
  auto added = ReadDataFile(dir + "/CD_ADD/CD_ADD.VLM");
  ASSERT_EQ(added.size(), 49u);
  EXPECT_EQ(added[0].barcode, "49000000000050");
  // 4:30 is 4 x 60 + 30 = 270 seconds.
  EXPECT_EQ(added[0].time, 270);
  EXPECT_EQ(added[0].trackCount, 12);
  EXPECT_EQ(added[0].trackPosition, 3);
  EXPECT_EQ(added[0].kind, 1);
  // Entry 43 of the list is index 42 in the file, so the file keeps the order of the list.
  EXPECT_EQ(added[42].title, std::string(kKanaSjis) + std::string(32, ' '));
}

// A message box as wide as the screen puts back everything it covered.
TEST_F(AddFileWalk, AWideMessageBoxLeavesTheMenuScreenAsItWas) {
  std::string dir = PreparedFolder("widebox");
  // With the addition file already there, the import starts without asking to create one.
  WriteDataFile(dir + "/CD_ADD/CD_ADD.VLM", 5, {});
  // Boxes of every width from 60 to 80 columns, half-width and double-byte texts.
  std::string lines;
  for (int n = 30; n <= 52; ++n) {
    // The title is n bytes long either way: an even n starts with the 8 bytes of katakana, an odd
    // n is all half-width. The barcode of 15 digits makes each of the 23 lines fail, so each
    // brings up a box.
    const std::string title = n % 2 ? std::string(n, 'T') : std::string(kKanaSjis) + std::string(n - 8, 'T');
    lines += "\"123456789012345\",\"\",\"\",\"" + title + "\",\"A\",4:30,1999/01/01,2000/01/01,0/00/00,12,3,1,0\r\n";
  }
  WriteBytes(dir + "/CD_TXT/CD_00001.TXT", lines);
  Launch(dir);
  // Two states are kept: the main menu here, with its cells, and the add-file menu below. Both
  // must be taken before the first box opens.
  const std::vector<std::string> menu = Split(t->Screen());
  std::vector<ScreenCell> menuCells;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) menuCells.push_back(t->Cell(row, col));
  Type("3");
  ASSERT_TRUE(t->WaitForText("ﾃｷｽﾄ読み込み"));
  const std::string before = t->Screen();
  Type("2");
  ASSERT_TRUE(t->WaitForText("ﾌｧｲﾙ名(READ)"));
  Enter();
  // One round for each bad line: the error box, then the choice to continue. The total of 23
  // afterwards shows that no line was skipped.
  for (int n = 30; n <= 52; ++n) {
    ASSERT_TRUE(t->WaitForText("ﾊﾞｰｺｰﾄﾞ文字数が異常です。"));
    Enter();
    ASSERT_TRUE(t->WaitForText("C.継続"));
    Type("c");
  }
  ASSERT_TRUE(t->WaitForText("読めない行=[  23]"));
  Enter();
  ASSERT_TRUE(t->WaitForText("ｼｽﾃﾑﾃﾞｰﾀ作成"));
  t->Settle();
  for (int row = 3; row < 22; ++row) EXPECT_EQ(t->Row(row), Split(before)[row]) << row;
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  t->Settle();
  for (int row = 2; row < 22; ++row) EXPECT_EQ(t->Row(row), menu[row]) << row;
  // Colours too: no cell below the menus keeps the box's red (the menu's bar has moved
  // to the entry chosen).
  for (int row = 9; row < 22; ++row)
    for (int col = 0; col < 80; ++col) {
      // Cells were stored row by row, 80 to a row, so row 9 column 0 is at 720.
      const ScreenCell now = t->Cell(row, col), was = menuCells[static_cast<size_t>(row * 80 + col)];
      EXPECT_TRUE(now.text == was.text && now.reverse == was.reverse && now.foreground == was.foreground)
          << row << "," << col << " [" << now.text << "] " << now.reverse << " " << now.foreground << " was [" << was.text
          << "] " << was.reverse << " " << was.foreground;
    }
  Quit();
}

TEST_F(AddFileWalk, AUtf8FileWithAByteOrderMarkGivesTheSameRecords) {
  std::string sjisDir = PreparedFolder("sjis");
  std::string utf8Dir = PreparedFolder("utf8");
  WriteBytes(sjisDir + "/CD_TXT/CD_00001.TXT", CsvLines(kKanaSjis));
  // The three bytes in front are the UTF-8 byte order mark. The katakana takes 12 bytes in this
  // file and 8 in the other, so equal titles mean that it was converted.
  WriteBytes(utf8Dir + "/CD_TXT/CD_00001.TXT", "\xEF\xBB\xBF" + CsvLines(kKanaUtf8));
  for (const std::string& dir : {sjisDir, utf8Dir}) {
    Launch(dir);
    Import(true);
    Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t->WaitForText("最適化処理"));
    Quit();
  }
  auto a = ReadDataFile(sjisDir + "/CD_ADD/CD_ADD.VLM");
  auto b = ReadDataFile(utf8Dir + "/CD_ADD/CD_ADD.VLM");
  ASSERT_EQ(a.size(), 49u);
  ASSERT_EQ(b.size(), a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].barcode, b[i].barcode) << i;
    EXPECT_EQ(a[i].title, b[i].title) << i;
    EXPECT_EQ(a[i].artistCode, b[i].artistCode) << i;
    EXPECT_EQ(a[i].time, b[i].time) << i;
    EXPECT_EQ(a[i].releaseDate, b[i].releaseDate) << i;
  }
}

TEST_F(AddFileWalk, TwoImportedEntriesAreRegisteredAndShowInTheNewRegistrationList) {
  std::string dir = PreparedFolder("register");
  WriteBytes(dir + "/CD_TXT/CD_00001.TXT", CsvLines(kKanaSjis));
  Launch(dir);
  Import(true);
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Type("2");
  ASSERT_TRUE(t->WaitForText("[ ﾃﾞｰﾀ登録 ]"));
  t->Settle();
  Enter();
  ASSERT_TRUE(t->WaitForText("[ ﾊﾞｰｺｰﾄﾞ入力  ]"));
  t->Settle();
  Fn(10);  // the addition list as a picker
  ASSERT_TRUE(t->WaitForText("追加ﾃﾞｰﾀ"));
  EXPECT_TRUE(Shows("s+追加"));
  Fn(9);  // TITLE 50 into the database
  Fn(8, VTERM_MOD_SHIFT);  // TITLE 49 into the first free slot
  // Both entries have left the addition list, so TITLE 48 has moved up to number 1.
  EXPECT_TRUE(StartsWith(t->Row(12), "│    1[TITLE 48")) << t->Row(12);
  Key(VTERM_KEY_ESCAPE);
  Fn(9, VTERM_MOD_SHIFT);  // the new-registration list
  ASSERT_TRUE(t->WaitForText("登録日時ﾃﾞｰﾀ"));
  // The new-registration list puts the latest first, TITLE 49 above TITLE 50, while the database
  // screen further down shows them in the order they were registered.
  int top = RowOf("[登録日時") + 1;
  EXPECT_TRUE(StartsWith(t->Row(top), "│      1[TITLE 49") || t->Row(top).find("TITLE 49") != std::string::npos)
      << t->Row(top);
  EXPECT_NE(t->Row(top + 1).find("TITLE 50"), std::string::npos) << t->Row(top + 1);
  Key(VTERM_KEY_ESCAPE);
  Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t->WaitForText("[ ﾃﾞｰﾀ登録 ]"));
  EXPECT_NE(t->Row(5).find("TITLE 50"), std::string::npos) << t->Row(5);
  EXPECT_NE(t->Row(6).find("TITLE 49"), std::string::npos) << t->Row(6);
  Key(VTERM_KEY_ESCAPE);
  // Saves on leaving; the two files read below depend on it.
  Type("s");
  Type("y");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
  auto data = ReadDataFile(dir + "/CD_SYS/CD_DATA.VLM");
  ASSERT_EQ(data.size(), 2u);
  auto added = ReadDataFile(dir + "/CD_SYS/CD_NEW.VLM");
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0].barcode, "49000000000049");
}

TEST_F(AddFileWalk, TheDatabaseExportsByteForByte) {
  std::string dir = PreparedFolder("export");
  FileRecord a;
  a.barcode = "4988001";
  a.userCode = "U1";
  a.artistCode = "ARTCODE";
  a.title = "FIRST TITLE";
  a.artist = "FIRST ARTIST";
  a.time = 754;
  a.releaseDate = 19970224;
  a.dataRegistrationDate = 20000101;
  a.trackCount = 12;
  a.trackPosition = 3;
  a.kind = 1;
  // An unused slot between two records. It must give no line in the export, not even an empty one.
  FileRecord gap;
  gap.inUse = 0;
  FileRecord b;
  b.barcode = "123";
  b.title = kKanaSjis;
  b.time = 3600;
  b.infoAttribute = 2;
  WriteDataFile(dir + "/CD_SYS/CD_DATA.VLM", 1, {a, gap, b});
  Launch(dir);
  Type("2");
  ASSERT_TRUE(t->WaitForText("FIRST TITLE"));
  t->Settle();
  Fn(2, VTERM_MOD_CTRL);
  ASSERT_TRUE(t->WaitForText("ﾌｧｲﾙ名(WRITE)"));
  Enter();
  Key(VTERM_KEY_ESCAPE);
  // Leaves without saving. The CSV file was written by the export itself and does not depend on
  // this.
  Type("q");
  Type("y");
  ASSERT_TRUE(t->WaitForText("最適化処理"));
  Quit();
  // Pads with blanks to the field width. The text must not be longer than the width, or the
  // subtraction wraps round and the string constructor throws.
  auto field = [](const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); };
  // Times are right-aligned in 8 columns: 754 s is 12 x 60 + 34, so 12:34 after three blanks. A
  // date that was not set is written as 0/00/00.
  std::string expected =
      "\"" + field("4988001", 14) + "\",\"" + field("U1", 14) + "\",\"" + field("ARTCODE", 30) + "\",\"" +
      field("FIRST TITLE", 40) + "\",\"" + field("FIRST ARTIST", 40) + "\",   12:34,1997/02/24,2000/01/01,   0/00/00,12, 3, 1, 0," +
      "----/--/-- --:--,----/--/-- --:--\r\n";
  // An hour or more adds the hours, so 3600 s gives 1:00:00. The title is written in Shift-JIS as
  // stored, and its padding counts bytes: 8 + 32 = 40.
  expected += "\"" + field("123", 14) + "\",\"" + field("", 14) + "\",\"" + field("", 30) + "\",\"" + kKanaSjis +
              std::string(32, ' ') + "\",\"" + field("", 40) + "\", 1:00:00,   0/00/00,   0/00/00,   0/00/00, 1, 1, 0, 2," +
              "----/--/-- --:--,----/--/-- --:--\r\n";
  EXPECT_EQ(ReadBytes(dir + "/CD_TXT/CD_00001.TXT"), expected);
}

}  // namespace
}  // namespace velm::test
