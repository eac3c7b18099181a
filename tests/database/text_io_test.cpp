#include "database/text_io.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "database/record_lists.h"
#include "storage/file_access.h"
#include "core/sjis/sjis_convert.h"
#include "core/text_util.h"
#include "tests/database/database_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class TextIoTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    SetFileError(0);
  }
  test::TempWorkDir dir;
};

// The clean-up of a line as its rule reads, one character (a lead byte and its trail)
// at a time: cut at the first ';', CR, LF and TAB dropped, every quote dropped and
// switching inside and outside, blanks (and full-width blanks) dropped outside quotes.
std::string CleanedByTheRule(const std::string& raw) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (is_lead_byte(c) && i + 1 < raw.size()) {
      const bool fullWidthBlank = c == 0x81 && static_cast<unsigned char>(raw[i + 1]) == 0x40;
      if (quoted || !fullWidthBlank) out += raw.substr(i, 2);
      ++i;
    } else if (c == ';') {
      break;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c != '\r' && c != '\n' && c != '\t' && (quoted || c != ' ')) {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int CommasByTheRule(const std::string& text) {
  int n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size())
      ++i;
    else
      n += text[i] == ',';
  }
  return n;
}

// A code field's blanks removed as the rule reads: single-byte blanks go, a double-byte
// character stays whole.
std::string WithoutBlanksByTheRule(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size())
      out += text.substr(i++, 2);
    else if (text[i] != ' ')
      out += text[i];
  }
  return out;
}

// Random lines of the characters that matter (quotes, blanks, comments, line ends, commas,
// lead bytes before them, full-width blanks, kana) in runs long and short.
// Fewer than `most` pieces drawn at random, one after another.
template <size_t N>
std::string RandomMix(std::mt19937& random, const std::string (&pieces)[N], int most) {
  std::string text;
  const int n = static_cast<int>(random() % static_cast<unsigned>(most));
  for (int i = 0; i < n; ++i) text += pieces[random() % N];
  return text;
}

TEST_F(TextIoTest, CleaningAndCountingFollowTheRuleOnAnyMix) {
  const std::string pieces[] = {"\"", " ", "        ", ";", "\r", "\n", "\t", ",", "ABCDEFGHIJ", "x",
                                "\x81\x40", "\x81", "\x82\xA0", "\xB1\xB2", "\x81,", "\x81\"", "12345678"};
  std::mt19937 random(77);
  for (int t = 0; t < 3000; ++t) {
    const std::string line = RandomMix(random, pieces, 30);
    ASSERT_EQ(CleanCsvLine(line.c_str()), CleanedByTheRule(line)) << line;
    ASSERT_EQ(count_char(line.c_str(), ','), CommasByTheRule(line)) << line;
  }
}

// A code field loses its single-byte blanks as the rule reads, then must fit its 14 bytes.
TEST_F(TextIoTest, CodeFieldsLoseTheirBlanksOnAnyMix) {
  // (No lead byte at a field's end: it would take the comma after it as its second byte.)
  const std::string pieces[] = {" ", "                ", "A", "12345", "\x82\xA0", "\x81 ", "\xB1"};
  std::mt19937 random(23);
  for (int t = 0; t < 3000; ++t) {
    const std::string code = RandomMix(random, pieces, 9);
    const std::string want = WithoutBlanksByTheRule(code);
    CdRecord r;
    CsvFieldError error;
    const bool parsed = ParseCsvRecord(code + ",,,ABC,DEF,4:30,0,0,0,1,1,0,0", &r, &error);
    if (want.size() > 14) {
      ASSERT_FALSE(parsed) << code;
      ASSERT_EQ(error.field, 0) << code;
    } else {
      ASSERT_TRUE(parsed) << code;
      ASSERT_EQ(std::string(r.barcode), want + std::string(14 - want.size(), ' ')) << code;
    }
  }
}

// A Shift-JIS line made valid as the rule reads, byte by byte: a lead byte and a trail
// byte stay, a lead byte without one, 0x80, 0xA0 and 0xFD-0xFF become '?'.
std::string ValidByTheRule(const std::string& text, int* replaced) {
  auto lead = [](unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); };
  auto trail = [](unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); };
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (lead(c) && i + 1 < out.size() && trail(static_cast<unsigned char>(out[i + 1]))) {
      ++i;
    } else if (lead(c) || c == 0x80 || c == 0xA0 || c >= 0xFD) {
      out[i] = '?';
      ++*replaced;
    }
  }
  return out;
}

TEST_F(TextIoTest, LinesAreMadeValidShiftJisOnAnyMix) {
  const std::string pieces[] = {"ABCDEFGHIJKLMNOPQRSTU", "x", ",", "\x81", "\x81\x40", "\x82\xA0", "\xE0\x7F",
                                "\x80", "\xA0", "\xB1", "\xFD", "\xFF", "\x9F\xFC", "\x81\x81"};
  std::mt19937 random(11);
  for (int t = 0; t < 3000; ++t) {
    const std::string line = RandomMix(random, pieces, 24);
    int got = 0, want = 0;
    ASSERT_EQ(terminal::ValidSjis(line, &got), ValidByTheRule(line, &want)) << line;
    ASSERT_EQ(got, want) << line;
  }
}

// The four number fields are read as strtol reads them, cut to the record's 16 bits.
TEST_F(TextIoTest, NumberFieldsReadAsStrtolReadsThem) {
  const std::string pieces[] = {"0", "7", "9", "12", "-", "+", " ", "\v", "\f", "x", "99999999999999999999", "-9223372036854775808",
                                "9223372036854775807", "9223372036854775808", "65535", "32768"};
  std::mt19937 random(5);
  for (int t = 0; t < 3000; ++t) {
    std::string numbers[4], line = "1234,,,ABC,DEF,4:30,1997/02/24,1997/02/24,0/00/00";
    for (std::string& number : numbers) {
      number = RandomMix(random, pieces, 4);
      line += "," + number;
    }
    CdRecord r;
    CsvFieldError error;
    ASSERT_TRUE(ParseCsvRecord(line, &r, &error)) << line;
    const int16_t got[4] = {r.trackCount, r.trackPosition, r.kind, r.infoAttribute};
    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(got[i], static_cast<int16_t>(std::strtol(numbers[i].c_str(), nullptr, 10))) << line;
  }
}

TEST_F(TextIoTest, TheExampleLineImports) {
  ASSERT_EQ(parse_csv_line("1234,,,ABC,DEF,4:30,1997/02/24,1997/02/24,0/00/00,12,3,1,0"), 0);
  CdRecord r = Get(ADD_, 0);
  EXPECT_EQ(r.inUse, 1);
  EXPECT_EQ(std::string(r.barcode), "1234          ");
  EXPECT_EQ(std::string(r.title), "ABC" + std::string(37, ' '));
  EXPECT_EQ(std::string(r.artist), "DEF" + std::string(37, ' '));
  EXPECT_EQ(r.time, 270);
  EXPECT_EQ(r.releaseDate, 19970224);
  EXPECT_EQ(r.rentalStartDate, 0);
  EXPECT_EQ(r.trackCount, 12);
  EXPECT_EQ(r.trackPosition, 3);
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.infoAttribute, 0);
  EXPECT_GT(r.registeredAt, 0);
}

TEST_F(TextIoTest, ReadingAFileWithCommentsAndBadLines) {
  dir.Write("IN.TXT",
            "\"1\",,,\"ABC\",\"DEF\",4:30,1997/02/24,1997/02/24,0/00/00,12,3,1,0 ; a comment\r\n"
            "; a comment line\r\n"
            "\r\n"
            "2,,,A,B,1,0,0,0,1,1,0\r\n"  // 11 commas is enough
            "3,,,A,B,1,0,0,0,1,1\r\n"    // 10 commas: invalid
            "\"4\",,,\"A,B\",1:00,0,0,0,1,1,0,0\r\n");  // the comma in the quotes shifts the fields
  device.PushKeys({'y', 'c'});  // the invalid line: notice, then continue
  ASSERT_EQ(read_csv("IN.TXT"), 0);
  EXPECT_TRUE(Shown("無効な行です！"_sj));
  EXPECT_TRUE(Shown(",の数=[10]"_sj));
  EXPECT_EQ(csv_import_state().imported, 3);
  // Inserted at the top: the last line first.
  EXPECT_EQ(std::string(Get(ADD_, 0).barcode).substr(0, 1), "4");
  EXPECT_EQ(std::string(Get(ADD_, 0).artist).substr(0, 1), "B");  // shifted by the quoted comma
  EXPECT_EQ(std::string(Get(ADD_, 1).barcode).substr(0, 1), "2");
  EXPECT_EQ(std::string(Get(ADD_, 2).barcode).substr(0, 1), "1");
  EXPECT_EQ(Get(ADD_, 3).inUse, 0);
}

TEST_F(TextIoTest, LengthAndCheckFailuresAskToContinueOrStop) {
  device.PushKeys({'y', 'c'});
  EXPECT_EQ(parse_csv_line("123456789012345,,,A,B,1,0,0,0,1,1,0,0"), 0);
  EXPECT_TRUE(Shown("ﾊﾞｰｺｰﾄﾞ文字数が異常です。"_sj));
  EXPECT_TRUE(Shown("123456789012345,,,A,B"));  // the rest of the line from the field
  device.frames.clear();
  device.PushKeys({'y', 's'});
  EXPECT_EQ(parse_csv_line("1,,,A,B,1:2:3:4,0,0,0,1,1,0,0"), -1);
  EXPECT_TRUE(Shown("時間(秒)文字が異常です。"_sj));
  device.PushKeys({'y', key::ESC});
  EXPECT_EQ(parse_csv_line("1,,,A,B,1,0,0,0,1,5,0,0"), -1);  // position 5 of 1 track
  EXPECT_TRUE(Shown("CD内登録位置が異常です！"_sj));
  device.PushKeys({'y', 'c'});
  EXPECT_EQ(parse_csv_line(",,,A,B,1,0,0,0,1,1,0,0"), 0);  // no barcode
  EXPECT_EQ(Get(ADD_, 0).inUse, 0);
  device.PushKeys({'y', 'c'});
  EXPECT_EQ(parse_csv_line("1,,,A,B,1,19971301,0,0,1,1,0,0"), 0);
  EXPECT_TRUE(Shown("発売日が異常です！"_sj));
  device.PushKeys({'y', 'c'});
  EXPECT_EQ(parse_csv_line(("1,,,A," + std::string(41, 'x') + ",1,0,0,0,1,1,0,0").c_str()), 0);
  EXPECT_TRUE(Shown("アーチスト名文字数が異常です。"_sj));
}

TEST_F(TextIoTest, ExportThenImportGivesTheSameRecords) {
  for (int i = 0; i < 30; ++i) {
    CdRecord r = Record(("49" + std::to_string(i)).c_str());
    std::snprintf(r.title, sizeof r.title, "曲名%02d"_sj, i);
    std::strcpy(r.artist, "アーチスト"_sj);
    std::strcpy(r.userCode, "U1");
    std::strcpy(r.artistCode, "AC-1");
    r.time = 100 + i * 7;
    r.releaseDate = 19970224;
    r.rentalStartDate = 19970301;
    r.trackCount = 3;
    r.trackPosition = 2;
    r.kind = 4;
    r.infoAttribute = 2;
    r.registeredAt = 123456;
    Put(DATA, i * 2, r);
  }
  CdRecord other = Record("NOT");
  other.inUse = 2;  // only inUse = 1 is exported
  Put(DATA, 1, other);
  ASSERT_EQ(write_csv("OUT.TXT", DATA, 500), 0);
  std::string text = dir.Read("OUT.TXT");
  EXPECT_EQ(text.find("NOT"), std::string::npos);
  EXPECT_EQ(text.substr(0, 18), "\"490           \",\"");
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  ASSERT_EQ(read_csv("OUT.TXT"), 0);
  EXPECT_EQ(csv_import_state().imported, 30);
  for (int i = 0; i < 30; ++i) {
    CdRecord in = Get(ADD_, 29 - i), out = Get(DATA, i * 2);
    EXPECT_EQ(std::string(in.barcode), std::string(out.barcode) + std::string(14 - std::strlen(out.barcode), ' '));
    EXPECT_EQ(std::string(in.title).substr(0, std::strlen(out.title)), out.title);
    EXPECT_EQ(std::strlen(in.title), 40u);
    EXPECT_EQ(in.time, out.time);
    EXPECT_EQ(in.releaseDate, out.releaseDate);
    EXPECT_EQ(in.rentalStartDate, out.rentalStartDate);
    EXPECT_EQ(in.kind, out.kind);
    EXPECT_EQ(in.infoAttribute, out.infoAttribute);
    EXPECT_EQ(in.deletedAt, 0);
    EXPECT_NE(in.registeredAt, 123456);
  }
}

// A comma, semicolon or quote inside a text, which the format cannot hold, is exported as
// its full-width form: the import reads every line back, and the box at the end of the
// export says how many characters it changed. A text that no longer fits its width loses
// its trailing blanks, then its last characters, and is counted too.
TEST_F(TextIoTest, CommasSemicolonsAndQuotesAreExportedFullWidthAndReadBack) {
  struct Case {
    std::string title, artist, readBack;
  };
  const std::string fortyA(39, 'A');
  const Case cases[] = {
      {"Hello, Goodbye", "A, B", "Hello， Goodbye"_sj},
      {"Prelude; Fugue", "", "Prelude； Fugue"_sj},
      {"Say \"Hi\"", "", "Say ＂Hi＂"_sj},
      {"Blanks, after" + std::string(27, ' '), "", "Blanks， after"_sj},
      {fortyA + ",", "", fortyA},  // the full-width comma does not fit in 40 bytes
  };
  int slot = 0;
  for (const Case& c : cases) {
    CdRecord r = Record(std::to_string(100 + slot).c_str());
    std::strcpy(r.title, c.title.c_str());
    std::strcpy(r.artist, c.artist.c_str());
    Put(DATA, slot++, r);
  }
  device.PushKey('\r');
  ASSERT_EQ(write_csv("OUT.TXT", DATA, slot), 0);
  EXPECT_TRUE(Shown("置き換えた文字数=[    7]  切り詰めた項目数=[    1]"_sj));
  ASSERT_EQ(read_csv("OUT.TXT"), 0);
  ASSERT_EQ(csv_import_state().imported, slot);
  for (int i = 0; i < slot; ++i) {
    SCOPED_TRACE(i);
    const CdRecord in = Get(ADD_, slot - 1 - i);
    std::string title = in.title;
    title.erase(title.find_last_not_of(' ') + 1);
    EXPECT_EQ(title, cases[i].readBack);
  }
  EXPECT_EQ(std::string(Get(ADD_, slot - 1).artist).substr(0, 5), "A， B"_sj);
}

TEST_F(TextIoTest, AFullAdditionListStopsTheImportAndKeepsItsEntries) {
  for (int i = 0; i < 195; ++i) ASSERT_EQ(add_to_addition_list(Record("OLD")), 0);
  std::string lines;
  for (int i = 0; i < 10; ++i) lines += std::to_string(i) + ",,,A,B,1,0,0,0,1,1,0,0\r\n";
  dir.Write("IN.TXT", lines);
  device.PushKey('y');
  ASSERT_EQ(read_csv("IN.TXT"), 0);
  EXPECT_TRUE(Shown("すべてのﾃﾞｰﾀを登録出来ませんでした！"_sj));
  EXPECT_EQ(csv_import_state().imported, 5);
  EXPECT_STREQ(Get(ADD_, 199).barcode, "OLD");  // nothing was pushed out
  EXPECT_EQ(std::string(Get(ADD_, 0).barcode).substr(0, 1), "4");
}

TEST_F(TextIoTest, HostileLinesGetTheMessagesAndNoCrash) {
  std::string huge(5000, ',');
  std::string text = "no commas at all\r\n" + huge + "\r\n" + std::string(1000, 'x') + "\r\n" +
                     std::string("\x81,\x82,\xFF\x00,1,,,A\r\n", 14) + "1,,,A,B,1,0,0,0,1,1,0,0\r\n";
  dir.Write("IN.TXT", text);
  for (int i = 0; i < 60; ++i) device.PushKeys({'y', 'c'});
  EXPECT_EQ(read_csv("IN.TXT"), 0);
  EXPECT_EQ(csv_import_state().imported, 1);
  EXPECT_STREQ(std::string(Get(ADD_, 0).barcode).substr(0, 1).c_str(), "1");
  device.script.clear();
  device.PushKey('y');
  EXPECT_EQ(read_csv("MISSING.TXT"), -1);
  EXPECT_TRUE(Shown("ファイルが見つかりません！"_sj));
}

// What a file looks like decides how it is read: line ends, encoding, binary content.
TEST_F(TextIoTest, FilesAreReadByWhatTheyHold) {
  const std::string line1 = "\"11\",,,\"ONE\",\"A\",4:30,0,0,0,1,1,0,0";
  const std::string line2 = "\"22\",,,\"TWO\",\"B\",4:30,0,0,0,1,1,0,0";
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    int imported;
    int replaced;
  } cases[] = {
      {"lone CR line ends", line1 + "\r" + line2 + "\r", 0, 2, 0},
      {"LF line ends, no end on the last line", line1 + "\n" + line2, 0, 2, 0},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + line1 + "\r\n", 0, 1, 0},
      {"UTF-8 with a character Shift-JIS lacks", "\"33\",,,\"\xF0\x9F\x98\x80X\",\"\xE3\x82\xAB\",4:30,0,0,0,1,1,0,0\n", 0, 1, 1},
      {"a NUL byte early on: not text", line1 + "\n" + std::string(1, '\0') + line2, -1, 0, 0},
      {"control bytes: TAB removed, the others become ?", "\"44\",,,\"A\x01\tB\x1b\",\"C\x7f\",4:30,0,0,0,1,1,0,0\n", 0, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearListFrom(ADD_, 0);
    dir.Write("IN.TXT", c.bytes);
    device.script.clear();
    device.PushKeys({key::RETURN, key::RETURN});  // whatever box comes up
    EXPECT_EQ(read_csv("IN.TXT"), c.result);
    EXPECT_EQ(csv_import_state().imported, c.imported);
    EXPECT_EQ(csv_import_state().replaced, c.replaced);
    int used = 0;
    CountInUse(ADD_, &used);
    EXPECT_EQ(used, c.imported);
  }
  EXPECT_EQ(std::string(Get(ADD_, 0).title).substr(0, 4), "A?B?");  // the control-byte case, read last
  // The UTF-8 title came in as Shift-JIS, the missing character as "?".
  dir.Write("IN.TXT", "\"33\",,,\"\xF0\x9F\x98\x80X\",\"\xE3\x82\xAB\",4:30,0,0,0,1,1,0,0\n");
  ClearListFrom(ADD_, 0);
  device.PushKeys({key::RETURN});
  ASSERT_EQ(read_csv("IN.TXT"), 0);
  EXPECT_EQ(std::string(Get(ADD_, 0).title).substr(0, 2), "?X");
  EXPECT_EQ(std::string(Get(ADD_, 0).artist).substr(0, 2), "カ"_sj);
  EXPECT_TRUE(Shown("置き換えた文字数=[    1]"_sj));
}

TEST_F(TextIoTest, AMissingFileOrADirectoryImportsNothing) {
  device.PushKeys({key::RETURN, key::RETURN});
  EXPECT_EQ(read_csv("NOFILE.TXT"), -1);
  dir.Write("SUB/X", "");
  EXPECT_EQ(read_csv("SUB"), -1);
  int used = 0;
  CountInUse(ADD_, &used);
  EXPECT_EQ(used, 0);
}

// Entries already in the list move down below the imported ones, in one piece.
TEST_F(TextIoTest, ImportedLinesGoAboveTheEntriesAlreadyThere) {
  Put(ADD_, 0, Record("OLD0"));
  Put(ADD_, 1, Record("OLD1"));
  dir.Write("IN.TXT", "1,,,A,B,1,0,0,0,1,1,0\n2,,,A,B,1,0,0,0,1,1,0\n3,,,A,B,1,0,0,0,1,1,0\n");
  ASSERT_EQ(read_csv("IN.TXT"), 0);
  const char* expected[5] = {"3", "2", "1", "OLD0", "OLD1"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(std::string(Get(ADD_, i).barcode).substr(0, std::strlen(expected[i])), expected[i]) << i;
  EXPECT_EQ(Get(ADD_, 5).inUse, 0);
}

// The import shows where it is for every line it reads: the line and the record to come.
TEST_F(TextIoTest, TheImportShowsTheLineItReads) {
  struct ShownPort : QuietUserPort {
    std::vector<std::string> shown;
    void Progress(const char* text) override { shown.push_back(text); }
  } port;
  dir.Write("IN.TXT", "1,,,A,B,1,0,0,0,1,1,0\n; a comment\n2,,,A,B,1,0,0,0,1,1,0\n");
  SetUserPort(&port);
  SetErrorReporter(&reporter);
  const int result = read_csv("IN.TXT");
  SetUserPort(nullptr);
  SetErrorReporter(&reporter);
  ASSERT_EQ(result, 0);
  ASSERT_EQ(port.shown.size(), 2u);
  EXPECT_EQ(port.shown[0], "ﾃﾞｰﾀ行位置=[    1](    1)"_sj);
  EXPECT_EQ(port.shown[1], "ﾃﾞｰﾀ行位置=[    2](    2)"_sj);
}

// The program's port shows that progress at column 2 of the status row.
TEST_F(TextIoTest, TheScreenShowsTheImportsProgressOnTheStatusRow) {
  dir.Write("IN.TXT", "1,,,A,B,1,0,0,0,1,1,0\n2,,,A,B,1,0,0,0,1,1,0\n");
  ASSERT_EQ(read_csv("IN.TXT"), 0);
  const std::string last = "ﾃﾞｰﾀ行位置=[    2](    2)"_sj;
  EXPECT_EQ(Text(22, 2, static_cast<int>(last.size())), last);
}

// Every imported record is stamped with the clock as its line is read: lines read in the
// same second share a stamp, and a later import gets the later one.
TEST_F(TextIoTest, ImportedRecordsAreStampedWithTheClock) {
  dir.Write("IN.TXT", "1,,,A,B,1,0,0,0,1,1,0\n2,,,A,B,1,0,0,0,1,1,0\n");
  time_t now = 900000000;
  SetClockForTesting([&now] { return now; });
  ASSERT_EQ(read_csv("IN.TXT"), 0);
  EXPECT_EQ(Get(ADD_, 0).registeredAt, StampNow());
  EXPECT_EQ(Get(ADD_, 1).registeredAt, StampNow());
  now += 3600;
  ClearListFrom(ADD_, 0);
  ASSERT_EQ(read_csv("IN.TXT"), 0);
  SetClockForTesting(nullptr);
  EXPECT_EQ(Get(ADD_, 0).registeredAt, StampAt(900003600));
  EXPECT_EQ(Get(ADD_, 1).registeredAt, StampAt(900003600));
  EXPECT_NE(StampAt(900003600), StampAt(900000000));
}

// Bytes from outside are stored as valid Shift-JIS: a lead byte never takes a quote or a
// comma as its second byte, and a UTF-8 file with a few bad sequences is still UTF-8.
TEST_F(TextIoTest, OutsideTextIsStoredAsValidShiftJis) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* title;
    const char* artist;
    int replaced;
  } cases[] = {
      {"lone lead bytes before the closing quotes", "\"1\",,,\"TITLE\x81\",\"ART\x9f\",4:30,0,0,0,1,1,0,0\r\n", "TITLE?",
       "ART?", 2},
      {"a lead byte before a comma, unquoted", "1,,,TITLE\x81,ART,4:30,0,0,0,1,1,0,0\r\n", "TITLE?", "ART", 1},
      {"Shift-JIS stays Shift-JIS", "1,,,\x83\x4A\x83\x69,ART,4:30,0,0,0,1,1,0,0\r\n", "カナ"_sj, "ART", 0},
      {"UTF-8 with one overlong and one surrogate sequence",
       "1,,,\xE3\x82\xAB\xE3\x83\x8A\xC0\xAF,\xE6\x9B\xB2\xED\xA0\x80,4:30,0,0,0,1,1,0,0\r\n", "カナ?"_sj, "曲?"_sj, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearListFrom(ADD_, 0);
    dir.Write("IN.TXT", c.bytes);
    device.script.clear();
    device.PushKeys({key::RETURN, key::RETURN});
    ASSERT_EQ(read_csv("IN.TXT"), 0);
    ASSERT_EQ(csv_import_state().imported, 1);
    const CdRecord r = Get(ADD_, 0);
    EXPECT_EQ(std::string(r.title).substr(0, std::strlen(c.title)), c.title);
    EXPECT_EQ(std::string(r.title).substr(std::strlen(c.title)), std::string(40 - std::strlen(c.title), ' '));
    EXPECT_EQ(std::string(r.artist).substr(0, std::strlen(c.artist)), c.artist);
    EXPECT_EQ(csv_import_state().replaced, c.replaced);
  }
}

// A line longer than 255 bytes is one invalid line, however long it is, and what follows
// it is read as usual.
TEST_F(TextIoTest, ALongLineIsOneInvalidLine) {
  const std::string good = "1,,,A,B,1,0,0,0,1,1,0,0\r\n";
  std::string longLine;
  while (longLine.size() < 100000) longLine += "2,,,A,B,1,0,0,0,1,1,0,0,";
  std::string fits = "3,,,A,B,1,0,0,0,1,1,0,0";
  fits += std::string(255 - fits.size(), ' ');
  dir.Write("IN.TXT", good + longLine + "\r\n" + fits + "\r\n");
  device.PushKeys({key::RETURN, 'c'});
  ASSERT_EQ(read_csv("IN.TXT"), 0);
  EXPECT_TRUE(Shown("無効な行です！"_sj));
  EXPECT_TRUE(Shown("1行が255ﾊﾞｲﾄを超えています。"_sj));
  EXPECT_EQ(csv_import_state().imported, 2);
  EXPECT_EQ(std::string(Get(ADD_, 0).barcode).substr(0, 1), "3");
  EXPECT_EQ(std::string(Get(ADD_, 1).barcode).substr(0, 1), "1");
  // S stops the import at the long line.
  ClearListFrom(ADD_, 0);
  device.frames.clear();
  device.PushKeys({key::RETURN, 's'});
  EXPECT_EQ(read_csv("IN.TXT"), -1);
  EXPECT_EQ(csv_import_state().imported, 1);
}

// The sample file that comes with velm imports without a single question (the keyboard
// has no key to answer one).
TEST_F(TextIoTest, TheSampleFileImportsWithoutAQuestion) {
  ASSERT_EQ(read_csv(SAMPLE_CSV), 0);
  EXPECT_EQ(csv_import_state().imported, 5);
  const CdRecord title = Get(ADD_, 4);  // the first line, at the bottom
  EXPECT_EQ(std::string(title.barcode), "4988001234567 ");
  EXPECT_EQ(title.infoAttribute, 1);
  EXPECT_EQ(title.time, 750);
  EXPECT_EQ(Get(ADD_, 0).rentalStartDate, 19990715);
}

// A FIFO, a device or a folder is not a text file; opening it never waits.
TEST_F(TextIoTest, AFifoADeviceOrAFolderIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo("PIPE.TXT", 0644), 0);
  std::filesystem::create_directory("FOLDER.TXT");
  for (const char* name : {"PIPE.TXT", "/dev/zero", "FOLDER.TXT"}) {
    SCOPED_TRACE(name);
    device.frames.clear();
    device.PushKey(key::RETURN);
    EXPECT_EQ(read_csv(name), -1);
    EXPECT_TRUE(Shown("ﾃｷｽﾄﾌｧｲﾙではありません。"_sj));
  }
  EXPECT_TRUE(std::filesystem::is_fifo("PIPE.TXT"));
}

}  // namespace
}  // namespace velm
