// J-cards read back from the PDF with pdftotext: every column of the track lines at one x,
// times right-aligned, every word inside its panel's safe area, type large enough to read
// and filling the panel. The pages are also written as PNG under the build folder.
#include "print/jcard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>

#include "print/label_printer.h"
#include "print/pdf_renderer.h"
#include "tests/print/print_fixture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

using test::Shell;

struct Word {
  double x0, y0, x1, y1;
  std::string text;  // UTF-8
  int page;
};

// The words of a PDF with their boxes, page by page.
std::vector<Word> Words(const std::string& pdf) {
  const std::string xml = Shell("pdftotext -bbox-layout " + pdf + " -");
  std::vector<Word> words;
  std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  int page = -1;
  size_t at = 0;
  for (;;) {
    size_t nextPage = xml.find("<page ", at);
    size_t nextWord = xml.find("<word ", at);
    if (nextWord == std::string::npos) break;
    if (nextPage != std::string::npos && nextPage < nextWord) {
      ++page;
      at = nextPage + 1;
      continue;
    }
    std::smatch m;
    std::string rest = xml.substr(nextWord, 400);
    if (std::regex_search(rest, m, word))
      words.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5], page});
    at = nextWord + 1;
  }
  return words;
}

CdRecord Track(const std::string& sjisTitle, const char* artist, int seconds, const char* code) {
  CdRecord r;
  ClearRecord(&r);
  std::snprintf(r.title, sizeof r.title, "%s", sjisTitle.c_str());
  std::snprintf(r.artist, sizeof r.artist, "%s", artist);
  std::snprintf(r.userCode, sizeof r.userCode, "%s", code);
  r.time = seconds;
  r.inUse = 1;
  return r;
}

// A result of n tracks (half on each side) of Japanese, half-width katakana and Latin
// titles, some of them too long for their column.
DistributionResult MixedResult(int n) {
  static const char* const kTitles[6] = {"夏の歌"_sj, "Neon Rain", "ｶｾｯﾄ ﾃｰﾌﾟ"_sj, "A Very Long Title That Cannot Fit Anywhere At All",
                                         "青空"_sj, "Midnight Drive"};
  static const char* const kArtists[3] = {"青空バンド"_sj, "The Night Owls", "ﾊﾞﾝﾄﾞ"_sj};
  DistributionResult r;
  r.count = static_cast<int16_t>(n);
  r.target = 1620;
  for (int i = 0; i < n; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "UC%02d", i + 1);
    r.records[i] = Track(std::string(kTitles[i % 6]), kArtists[i % 3], 150 + 17 * i, code);
    r.order[i] = static_cast<int16_t>(i);
    if (i < (n + 1) / 2) {
      r.sideA[r.countA++] = static_cast<int16_t>(i + 1);
    } else {
      r.sideB[r.countB++] = static_cast<int16_t>(i + 1);
    }
  }
  return r;
}

LabelSettings CardSettings() {
  LabelSettings s = CurrentLabelSettings();
  s.printTitle = 1;
  s.printDate = 1;
  std::snprintf(s.labelTitle, sizeof s.labelTitle, "%s", "SUMMER MIX 夏"_sj);
  for (LabelFormLayout* f : {&s.verticalLayout, &s.horizontalLayout})
    for (LabelSideLayout* side : {&f->a, &f->b}) side->printNumber = side->printArtist = side->printTime = 1;
  return s;
}

bool IsTime(const std::string& w) { return std::regex_match(w, std::regex("[0-9]{1,2}:[0-9]{2}")); }

struct CardCheck {
  std::vector<double> titleStarts, timeEnds;
  double firstTrackTop = 1e9, lastTrackBottom = 0;
  int outside = 0, small = 0, overlaps = 0;
};

// Sorts the words of card `index` into their panels and rows and measures them.
CardCheck CheckCard(const std::vector<Word>& words, int index) {
  const JCardPlace place = JCardPlaceOf(index);
  const double x0 = place.x, y0 = place.y;
  const double front = x0 + JCARD_FRONT, spine = front + JCARD_SPINE, end = spine + JCARD_FLAP;
  CardCheck c;
  std::map<long, std::vector<Word>> rows;  // front-panel words by their line
  for (const Word& w : words) {
    if (w.page != place.page || w.y0 < y0 - 1 || w.y1 > y0 + JCARD_HEIGHT + 1) continue;
    const bool inFront = w.x0 >= x0 + JCARD_SAFE - 0.3 && w.x1 <= front - JCARD_SAFE + 0.3;
    const bool inSpine = w.x0 >= front + JCARD_SAFE - 0.3 && w.x1 <= spine - JCARD_SAFE + 0.3;
    const bool inFlap = w.x0 >= spine + JCARD_SAFE - 0.3 && w.x1 <= end - JCARD_SAFE + 0.3;
    const bool inHeight = w.y0 >= y0 + JCARD_SAFE - 0.3 && w.y1 <= y0 + JCARD_HEIGHT - JCARD_SAFE + 0.3;
    if (!(inFront || inSpine || inFlap) || !inHeight) {
      ++c.outside;
      ADD_FAILURE() << "outside its panel: " << w.text << " " << w.x0 << "," << w.y0 << " " << w.x1 << "," << w.y1;
    }
    const double height = inSpine ? w.x1 - w.x0 : w.y1 - w.y0;
    if (height < 6 && !(inSpine && w.text.size() <= 2)) {
      ++c.small;
      ADD_FAILURE() << "smaller than 6 pt: " << w.text << " " << height;
    }
    if (inFront) rows[std::lround(w.y0 * 2)].push_back(w);
  }
  for (auto& [key, row] : rows) {
    std::sort(row.begin(), row.end(), [](const Word& a, const Word& b) { return a.x0 < b.x0; });
    // A track line starts with its number and ends with its time.
    if (row.size() < 3 || !std::regex_match(row[0].text, std::regex("[0-9]{1,2}")) || !IsTime(row.back().text))
      continue;
    // No text reaches into the next column (a text cut with "…" keeps its words in the
    // file's text, so the boxes are what is compared).
    for (size_t i = 0; i + 1 < row.size(); ++i)
      if (row[i].x1 > row[i + 1].x0 + 0.3) {
        ++c.overlaps;
        ADD_FAILURE() << "overlap: " << row[i].text << " | " << row[i + 1].text;
      }
    c.titleStarts.push_back(row[1].x0);
    c.timeEnds.push_back(row.back().x1);
    c.firstTrackTop = std::min(c.firstTrackTop, row[0].y0);
    c.lastTrackBottom = std::max(c.lastTrackBottom, row[0].y1);
  }
  return c;
}

double Spread(const std::vector<double>& v) {
  if (v.empty()) return 1e9;
  auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return *hi - *lo;
}

class JCardTest : public test::PrintTest {
 protected:
  std::string Print(const DistributionResult& r, const std::string& name) {
    const std::string pdf = dir.path() + "/" + name + ".pdf";
    printer_targets().label = ParsePrinterTarget("pdf:" + pdf);
    device.PushKey(key::RETURN);  // ends the notice of the written file
    EXPECT_EQ(PrintLabels(CardSettings(), r, 19970224), 0);
    std::filesystem::create_directories(PDF_PNG_DIR);
    Shell("pdftoppm -png -r 100 " + pdf + " " + std::string(PDF_PNG_DIR) + "/" + name);
    return pdf;
  }
  void TearDown() override {
    pdf_options() = PdfOptions{};
    PrintTest::TearDown();
  }
  test::TempWorkDir dir;
};

TEST_F(JCardTest, EighteenMixedTracksStandInMeasuredColumns) {
  const std::string pdf = Print(MixedResult(18), "jcard-18");
  EXPECT_TRUE(std::regex_search(Shell("pdfinfo " + pdf), std::regex("Pages: +2\n")));  // three cards, two a page
  const std::vector<Word> words = Words(pdf);
  for (int card = 0; card < 3; ++card) {
    SCOPED_TRACE(card);
    CardCheck c = CheckCard(words, card);
    ASSERT_EQ(c.titleStarts.size(), 18u);
    EXPECT_LE(Spread(c.titleStarts), 0.5);
    EXPECT_LE(Spread(c.timeEnds), 0.5);
    EXPECT_LE(c.timeEnds[0], JCardPlaceOf(card).x + JCARD_FRONT - JCARD_SAFE + 0.3);
  }
  const std::string text = Shell("pdftotext " + pdf + " -");
  for (const char* expected : {"夏の歌", "ｶｾｯﾄ", "Neon", "青空バンド", "UC01", "SUMMER", "C54"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

TEST_F(JCardTest, TwelveTracksFillAtLeastHalfThePanel) {
  const std::string pdf = Print(MixedResult(12), "jcard-12");
  CardCheck c = CheckCard(Words(pdf), 0);
  ASSERT_EQ(c.titleStarts.size(), 12u);
  EXPECT_GE(c.lastTrackBottom - c.firstTrackTop, JCARD_HEIGHT / 2);
}

// A side longer than the tape's side is marked; the flap carries the tape and both sides.
TEST_F(JCardTest, HeadingsCarryTheSideTimesAndTheTapeLength) {
  DistributionResult r = MixedResult(4);
  const std::string pdf = Print(r, "jcard-4");
  const std::string text = Shell("pdftotext -layout " + pdf + " -");
  // Side A: 150 + 167 = 5:17 of the 27:00 side.
  EXPECT_TRUE(std::regex_search(text, std::regex(std::string("Ａ面 +5:17 +/ +27:00")))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(std::string("Ｂ面 +6:25 +/ +27:00")))) << text;
  EXPECT_NE(text.find("C54"), std::string::npos);
}

// The side totals hold each side's leader and the gaps between its tracks.
TEST_F(JCardTest, SideTotalsHoldTheLeaderAndTheGaps) {
  DistributionResult r = MixedResult(4);
  r.padding = {4, 3};
  const JCard card = MakeJCard(CurrentLabelSettings(), r, 20261221, VERTICAL_FORM);
  ASSERT_EQ(card.sides.size(), 2u);
  EXPECT_EQ(card.sides[0].total, 4 + 150 + 3 + 167);
  EXPECT_EQ(card.sides[0].tracks[0].silenceBefore, 4);
  EXPECT_EQ(card.sides[0].tracks[1].silenceBefore, 3);
  const std::string text = Shell("pdftotext -layout " + Print(r, "jcard-padded") + " -");
  EXPECT_TRUE(std::regex_search(text, std::regex(std::string("Ａ面 +5:24 +/ +27:00")))) << text;
}

// The card carries the label title only with title printing on, and the date only with
// title and date printing both on; the tape length and the side totals always.
TEST_F(JCardTest, TitleAndDateFollowTheirSettings) {
  struct Case { int16_t printTitle, printDate; bool title, date; };
  const Case cases[] = {{0, 0, false, false}, {0, 1, false, false}, {1, 0, true, false}, {1, 1, true, true}};
  for (const Case& c : cases) {
    LabelSettings s = CardSettings();
    s.printTitle = c.printTitle;
    s.printDate = c.printDate;
    const JCard card = MakeJCard(s, MixedResult(4), 20261221, VERTICAL_FORM);
    EXPECT_EQ(!card.title.empty(), c.title) << c.printTitle << c.printDate;
    EXPECT_EQ(!card.date.empty(), c.date) << c.printTitle << c.printDate;
    EXPECT_EQ(card.sideLength, 1620);
    EXPECT_EQ(card.sides.size(), 2u);
  }
}

// Paper, offset and marks from the command line move and trim the card.
TEST_F(JCardTest, PaperOffsetAndMarksOptions) {
  EXPECT_TRUE(SetPdfPaper("Letter"));
  EXPECT_FALSE(SetPdfPaper("a3"));
  EXPECT_TRUE(SetPdfOffset("5,-3.5"));
  EXPECT_FALSE(SetPdfOffset("5"));
  EXPECT_FALSE(SetPdfOffset("x,1"));
  pdf_options().marks = false;
  const std::string pdf = Print(MixedResult(6), "jcard-letter");
  EXPECT_NE(Shell("pdfinfo " + pdf).find("612 x 792 pts (letter)"), std::string::npos);
  const JCardPlace place = JCardPlaceOf(0);
  EXPECT_NEAR(place.x, (612 - 288) / 2.0 + 5 * 72 / 25.4, 0.01);
  CardCheck c = CheckCard(Words(pdf), 0);
  EXPECT_EQ(c.titleStarts.size(), 6u);
  EXPECT_EQ(c.outside, 0);
}

}  // namespace
}  // namespace velm
