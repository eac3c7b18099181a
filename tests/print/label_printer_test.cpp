/*
 * Checks the label printing code by comparing its output byte for byte with streams worked out in
 * the tests. A test fills a DistributionResult through Result(), then either prints whole labels
 * with PrintLabels, drives a job by hand between BeginLabelJob and EndLabelJob, or asks
 * LabelFormLines for the lines of one form. Job output collects in the fixture's Labelled()
 * buffer, so a test that looks at one step clears the buffer just before it. LIPS-III streams are
 * cut into lines by Lines(), while ESC/Page streams, which wrap text in font commands, are
 * compared with those built by EscPageModel.
 */
#include "print/label_printer.h"

#include "tests/print/print_fixture.h"
#include "core/text_util.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class LabelPrinterTest : public test::PrintTest {
 protected:
  // A result with `a` tracks on side A and `b` on side B, titled T1.. and ARTIST.
  static DistributionResult Result(int a, int b) {
    DistributionResult r;
    r.count = static_cast<int16_t>(a + b);
    for (int i = 0; i < a + b; ++i) {
      ClearRecord(&r.records[i]);
      std::snprintf(r.records[i].title, sizeof r.records[i].title, "T%d", i + 1);
      std::strcpy(r.records[i].artist, "ARTIST");
      std::snprintf(r.records[i].userCode, sizeof r.records[i].userCode, "U%d", i + 1);
      // Record i plays i + 1 minutes, so title T4 goes with 4:00 and a test can derive both from
      // one number.
      r.records[i].time = 60 * (i + 1);
      // Indexes in order count from 0, but the side lists below hold numbers from 1: Result(3, 2)
      // gives sideA 1, 2, 3 and sideB 4, 5.
      r.order[i] = static_cast<int16_t>(i);
    }
    r.countA = static_cast<int16_t>(a);
    r.countB = static_cast<int16_t>(b);
    for (int i = 0; i < a; ++i) r.sideA[i] = static_cast<int16_t>(i + 1);
    for (int i = 0; i < b; ++i) r.sideB[i] = static_cast<int16_t>(a + i + 1);
    return r;
  }
  // The label lines sent between the job's start and end (LIPS-III: text as it is, CR LF).
  std::vector<std::string> Lines(const std::string& stream) {
    std::vector<std::string> lines;
    // The first "[11l" closes the page set-up, and 4 is its length. This suits a LIPS-III job that
    // fits one page, because a page break would leave its form feed and repeated set-up inside a
    // line.
    size_t start = stream.find("[11l") + 4;
    size_t end = stream.rfind("\x0c");
    std::string body = stream.substr(start, end - start);
    size_t at = 0;
    while (at <= body.size()) {
      size_t next = body.find("\r\n", at);
      // Bytes after the last CR LF are not returned as a line.
      if (next == std::string::npos) break;
      lines.push_back(body.substr(at, next - at));
      at = next + 2;
    }
    return lines;
  }
};

TEST_F(LabelPrinterTest, DefaultVerticalFormLineByLine) {
  LabelSettings s = CurrentLabelSettings();
  ASSERT_EQ(PrintLabels(s, Result(3, 2), 19970224), 0);
  std::vector<std::string> lines = Lines(Labelled());
  ASSERT_GE(lines.size(), 30u);
  std::vector<std::string> expected(4, "");  // 4 line feeds, no title line
  expected.insert(expected.end(), {"", "", "Ａ面"_sj});
  // n is the number on the side; minutes serves as both title number and playing time. The widths
  // add up to 2+1+32+1+26+1+5 = 68, which is checked below.
  auto track = [](int n, int minutes) {
    char line[128];
    std::snprintf(line, sizeof line, "%2d %-32s %-26s %2d:00", n, ("T" + std::to_string(minutes)).c_str(), "ARTIST",
                  minutes);
    return std::string(line);
  };
  // Numbering starts again on side B while the titles run on, so T4 is track 1 there.
  expected.insert(expected.end(), {track(1, 1), track(2, 2), track(3, 3), "Ｂ面"_sj, track(1, 4), track(2, 5)});
  // The track area is filled up to 18 lines: 18 - 5 tracks = 13.
  for (int i = 0; i < 13; ++i) expected.push_back("");
  // Only the first form is compared line by line; further lines belong to the forms after it.
  ASSERT_GE(lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  EXPECT_EQ(track(1, 1).size(), 68u);
  // The third form repeats the first with the user codes after 8 blanks.
  EXPECT_NE(Labelled().find(track(1, 1) + "        U1\r\n"), std::string::npos);
}

TEST_F(LabelPrinterTest, EmptyResult) {
  LabelSettings s = CurrentLabelSettings();
  ASSERT_EQ(PrintLabels(s, Result(0, 0), 0), 0);
  std::vector<std::string> lines = Lines(Labelled());
  EXPECT_EQ(lines.size(), 2u * (4 + 18));  // two vertical forms; the horizontal one prints nothing
  // Without tracks even the side headings are left out, so each vertical form is just 22 line
  // feeds.
  for (const auto& line : lines) EXPECT_EQ(line, "");
}

TEST_F(LabelPrinterTest, JobStartsByteForByte) {
  LabelSettings s = CurrentLabelSettings();
  s.model = 1;  // ESC/Page
  s.printSize = 1;  // 縮小: 6 points
  ASSERT_EQ(BeginLabelJob(s), 0);
  EndLabelJob();
  // Literals are split after \x1d because a hex escape takes in every hex digit that follows:
  // "\x1d24" would be read as one escape.
  const std::string ank = "\x1d" "24wcF\x1d" "6hpF\x1d" "10tfF\x1d" "1;2ssF";
  // The explicit length 4 keeps the two zero bytes; without it the string would end after "\x1bz".
  std::string expected = std::string("\x1bz\0\0", 4) +
                         "\x1drhE\x1d" "0poE\x1d" "14psE\x1d" "1mmE\x1d" "1alfP\x1d" "1affP\x1d" "0;0;0clfP\x1d"
                         "0;1muE\x1d" "6;0lpP\x1d" "0pmP\x1d" "0spf\x1d" "0tmE\x1d" "798bmE\x1d" "0lmE\x1d" "561lmE" +
                         ank + "\x1d" "2;0.01muE\x1d" "202Y\x1d" "0lmE\x1d" "0X" + "\x1d" "1pmE";
  // Compared after EndLabelJob, so the expected text holds both the opening and the closing bytes.
  // A job that printed nothing sends no form feed.
  EXPECT_EQ(Labelled(), expected);

  Labelled().clear();
  s.model = 0;  // LIPS-III
  s.printSize = 2;  // 拡大: 10 points
  ASSERT_EQ(BeginLabelJob(s), 0);
  EndLabelJob();
  expected = "\x1b%@\x1bP31;300;1J\x1b\\\x1b<\x1b%0\x1b[?28h\x1b[2 I\x1b[0 L\x0f\x1bPzMincho-Medium-H.ROMA\x1b\\"
             "\x1b[?1400 K\x1b[100 C\x1bn\x1bPzMincho-Medium.J83\x1b\\\x1b[?700 K\x1b[100 C\x0f"
             "\x1b[?6 I\x1b[11h\x1b[0;0f\x1b[0;2t\x1b[11l\x1bP0J\x1b\\";
  EXPECT_EQ(Labelled(), expected);
}

TEST_F(LabelPrinterTest, EscPageTextIsFullWidthBetweenFonts) {
  LabelSettings s = CurrentLabelSettings();
  s.model = 1;
  ASSERT_EQ(BeginLabelJob(s), 0);
  Labelled().clear();
  LabelText("A");
  const std::string ank = "\x1d" "18wcF\x1d" "8hpF\x1d" "10tfF\x1d" "1;2ssF";  // 8 points: pitch 9
  const std::string kanji = "\x1d" "9wcF\x1d" "8hpF\x1d" "10tfF\x1d" "1;2ssF";
  // A single-byte letter is sent as its double-byte code, 'A' as 23 41, yet stays under the
  // single-byte font commands.
  EXPECT_EQ(Labelled(), ank + "\x23\x41" + ank);
  Labelled().clear();
  LabelText("曲 "_sj);
  // The kanji font is selected only for the double-byte character; the blank after it switches
  // back first, and the closing font command is sent even though that font is already selected.
  EXPECT_EQ(Labelled(), ank + kanji + "\x36\x4A" + ank + "\x21\x21" + ank);
  Labelled().clear();
  LabelNewLines(1);
  EXPECT_EQ(Labelled(), ank + "\r\n" + ank);
  EndLabelJob();
}

TEST_F(LabelPrinterTest, PageBreakAtTheEightyNinthLineFeed) {
  LabelSettings s = CurrentLabelSettings();  // 通常: 88 lines per page, LIPS-III
  ASSERT_EQ(BeginLabelJob(s), 0);
  Labelled().clear();
  // Exactly 88 line feeds bring no page break. The break waits for the next feed, so a page that
  // is just full does not start another.
  LabelNewLines(88);
  EXPECT_EQ(Labelled(), [] {
    std::string s;
    for (int i = 0; i < 88; ++i) s += "\r\n";
    return s;
  }());
  Labelled().clear();
  LabelNewLines(1);
  // The form feed and the page set-up go out before the line feed that caused them, which then
  // counts on the new page.
  EXPECT_EQ(Labelled(), "\x0c\x1b[?6 I\x1b[11h\x1b[0;0f\x1b[0;2t\x1b[11l\r\n");
  EndLabelJob();
}

TEST_F(LabelPrinterTest, HorizontalFormRows) {
  LabelSettings s = CurrentLabelSettings();
  DistributionResult r = Result(5, 7);
  // Eight lines are one heading and seven rows, as the longer side decides the number of rows.
  std::vector<std::string> lines = LabelFormLines(s, r, 0, HORIZONTAL_FORM);
  // W = 30 + 0 + 3 + 1 = 34 (no time, numbers on); side B begins at column W + 1.
  ASSERT_EQ(lines.size(), 8u);
  // A heading of two double-byte characters takes 4 bytes, hence 34 - 4 blanks to fill side A and
  // one more to separate the sides.
  EXPECT_EQ(lines[0], "Ａ面"_sj + std::string(34 - 4 + 1, ' ') + "Ｂ面"_sj);
  EXPECT_EQ(lines[1].substr(0, 35), " 1 " + std::string("T1") + std::string(28, ' ') + "  ");
  EXPECT_EQ(lines[1].substr(35), " 1 T6" + std::string(28, ' ') + " ");
  // Side A has run out after five tracks and is padded with blanks, so side B keeps its column;
  // its sixth track is record 5 + 6 = 11.
  EXPECT_EQ(lines[6], std::string(34, ' ') + " " + " 6 T11" + std::string(27, ' ') + " ");
  EXPECT_EQ(lines[7].substr(0, 35), std::string(35, ' '));
}

TEST_F(LabelPrinterTest, TitleLine) {
  LabelSettings s = CurrentLabelSettings();
  s.printTitle = 1;
  std::strcpy(s.labelTitle, "ドライブ用"_sj);
  std::vector<std::string> lines = LabelFormLines(s, Result(1, 0), 19970224, VERTICAL_FORM);
  ASSERT_FALSE(lines.empty());
  // Five double-byte characters are 10 bytes, and 50 blanks bring them to 60.
  EXPECT_EQ(lines[0], "ドライブ用"_sj + std::string(50, ' ') + "97/02/24");  // the date right after 60 columns
}

TEST_F(LabelPrinterTest, NotReadyWithinThreeSeconds) {
  printer_targets().memoryNotReady = true;
  // Queued beforehand, so that a question asked inside PrintLabels finds a key waiting.
  device.PushKey('y');
  EXPECT_EQ(PrintLabels(CurrentLabelSettings(), Result(1, 1), 0), -1);
  EXPECT_TRUE(Shown("プリンターの準備ができていません！"_sj));
  EXPECT_TRUE(Labelled().empty());
}

TEST_F(LabelPrinterTest, SettingsBlockRoundTripsAndSizes) {
  uint8_t bytes[192];
  // As 13 is odd, these 192 values all differ modulo 256, so a swapped or dropped byte shows up in
  // the comparison.
  for (int i = 0; i < 192; ++i) bytes[i] = static_cast<uint8_t>(i * 13);
  bytes[30 + 61] = 0;
  LabelSettings s;
  DecodeLabelSettings(bytes, &s);
  uint8_t again[192];
  EncodeLabelSettings(s, again);
  EXPECT_EQ(std::memcmp(bytes, again, 192), 0);
  EXPECT_EQ(LabelSizeRow(0), 1);
  EXPECT_EQ(LabelSizeRow(1), 2);
  EXPECT_EQ(LabelSizeRow(2), 0);
  // A size outside 0 to 2 gets the same row as size 0.
  EXPECT_EQ(LabelSizeRow(7), 1);
  LabelSettings d = CurrentLabelSettings();
  EXPECT_EQ(d.verticalLayout.a.trackTitleChars, 32);
  EXPECT_EQ(d.verticalLayout.b.printArtist, 1);
  EXPECT_EQ(d.horizontalLayout.a.subTitleFeeds, 5);
  EXPECT_EQ(d.horizontalLayout.a.printTime, 0);
}

// An ESC/Page text worked out by the rules of the label text output, for texts of blanks,
// letters, digits, ":" and "*" and double-byte characters.
class EscPageModel {
 public:
  // Both font strings are fixed for 8 points, so the model fits only jobs at that print size.
  std::string ank = "\x1d" "18wcF\x1d" "8hpF\x1d" "10tfF\x1d" "1;2ssF";  // 8 points
  std::string kanji = "\x1d" "9wcF\x1d" "8hpF\x1d" "10tfF\x1d" "1;2ssF";
  std::string Text(const std::string& raw) {
    std::string text;  // tabs expanded from the start of this text
    // Control bytes other than tabs are dropped. The unsigned cast matters because bytes of
    // double-byte characters can be negative as char and would be dropped too.
    for (char c : raw) {
      if (c == '\t') {
        // A tab adds at least one blank: after 2 bytes it adds 6, after 8 bytes it adds 8.
        do text += ' '; while (text.size() % 8 != 0);
      } else if (static_cast<unsigned char>(c) >= 0x20) {
        text += c;
      }
    }
    // A text with nothing left to print sends no font commands either.
    if (text.empty()) return "";
    std::string out = ank;
    bool ankFont = true;
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (is_lead_byte(c)) {
        if (ankFont) out += kanji;
        ankFont = false;
        // The increment consumes the trail byte, which must not be looked at as a character of its
        // own.
        unsigned jis = jis_from_sjis(c, static_cast<unsigned char>(text[++i]));
        out += static_cast<char>(jis >> 8);
        out += static_cast<char>(jis & 0xFF);
        continue;
      }
      if (!ankFont) out += ank;
      ankFont = true;
      out += FullWidth(static_cast<char>(c));
    }
    return out + ank;
  }
  std::string NewLines(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += ank + "\r\n" + ank;
    return out;
  }
  // Each blank is a text of its own with its own font commands, so Blanks(2) differs from Text("
  // ").
  std::string Blanks(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += Text(" ");
    return out;
  }

 private:
  // Other punctuation would fall through to the letter row and give a wrong code, so texts passed
  // to the model must keep to this set.
  static std::string FullWidth(char c) {
    if (c == ' ') return "\x21\x21";
    if (c == ':') return "\x21\x27";
    if (c == '*') return "\x21\x76";
    return std::string("\x23") + c;  // letters and digits: row 3, same cell
  }
};

// One whole vertical label on ESC/Page: each track line is three texts (number, title and
// artist, time), every text between its own single-byte font commands.
TEST_F(LabelPrinterTest, VerticalEscPageLabelByteForByte) {
  LabelSettings s = CurrentLabelSettings();
  s.model = 1;
  DistributionResult result = Result(2, 1);
  // Counted from the title's start, the tab after "AB" gives 6 blanks; counted from the line's
  // start, after the 3-column number, it would give only 3.
  std::strcpy(result.records[1].title, "AB\tCD");  // a tab expands within its own text
  ASSERT_EQ(PrintLabels(s, result, 19970224), 0);
  const LabelFormLayout& v = s.verticalLayout;
  EscPageModel m;
  std::string expected = m.NewLines(s.verticalTitleFeeds);
  const LabelSideLayout* sides[2] = {&v.a, &v.b};
  const char* names[2] = {"Ａ面"_sj, "Ｂ面"_sj};
  // Offset of the side's first record: 0 for side A, then 2, so side B's track 1 is records[2].
  int first = 0;
  for (int side = 0; side < 2; ++side) {
    const LabelSideLayout& l = *sides[side];
    expected += m.NewLines(l.subTitleFeeds);
    if (l.printSubTitle) expected += m.Text(std::string(l.subTitleLeftSpace, ' ') + names[side]) + m.NewLines(1);
    expected += m.NewLines(l.dataFeeds);
    const int count = side == 0 ? 2 : 1;
    for (int i = 1; i <= count; ++i) {
      const CdRecord& r = result.records[first + i - 1];
      char number[16], title[64], artist[64];
      std::snprintf(number, sizeof number, "%2d ", i);
      fit_to_width(title, r.title, l.trackTitleChars);
      fit_to_width(artist, r.artist, l.artistChars);
      // Number, artist and time are added without looking at the layout's flags, which is why the
      // flags are checked at the end of the test.
      expected += m.Blanks(l.dataLeftSpace) + m.Text(number) + m.Text(std::string(title) + " " + artist) +
                  m.Text(" " + FormatShortPlayingTime(r.time)) + m.NewLines(1);
    }
    first += count;
  }
  expected += m.NewLines(18 - 3 - v.a.dataFeeds - v.b.dataFeeds);
  const std::string position = "\x1d" "2;0.01muE\x1d" "202Y\x1d" "0lmE\x1d" "0X";
  const std::string& stream = Labelled();
  // The positioning commands end the set-up, so the label body starts right behind them.
  size_t body = stream.find(position);
  ASSERT_NE(body, std::string::npos);
  body += position.size();
  ASSERT_GE(stream.size(), body + expected.size());
  // Only as many bytes as the first form has are compared, since the other forms follow in the
  // same stream.
  EXPECT_EQ(stream.substr(body, expected.size()), expected);
  // The default label layout prints track numbers, titles with artists and times on both sides.
  EXPECT_TRUE(v.a.printNumber && v.a.printArtist && v.a.printTime);
}

}  // namespace
}  // namespace velm
