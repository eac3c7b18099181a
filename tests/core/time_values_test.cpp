/*
 * Checks the conversions between seconds, calendar dates, time stamps and their texts. Times are
 * plain counts of seconds and dates are decimal numbers of the form yyyymmdd, so most cases
 * compare integers with fixed-width text. The zone, the clock and the error reporter are shared
 * settings: a test that installs its own clock or reporter takes it out again. The parsers are
 * checked twice, against tables of cases and against a simple second reading of the rule on random
 * texts.
 */
#include "core/time_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

// Keeps the reports in order as copies, so tests can check how many came as well as their text.
class RecordingReporter : public ErrorReporter {
 public:
  void Report(const char* line1, const char* line2) override { lines.push_back({line1, line2}); }
  std::vector<std::pair<std::string, std::string>> lines;
};

// TearDown also runs after a failed ASSERT, so the reporter is detached before the fixture that
// owns it is destroyed.
class ReporterFixture : public ::testing::Test {
 protected:
  void SetUp() override { SetErrorReporter(&reporter); }
  void TearDown() override { SetErrorReporter(nullptr); }
  RecordingReporter reporter;
};

TEST(FormatTest, PlayingTimeForms) {
  struct Case { PlayingTime t; const char* full; const char* shortForm; };
  // The short form has room for two minute digits and the full form for five, so 5999 (99:59) and
  // 5999999 (99999:59) are the last values shown before the dashes. For -61, both -61 / 60 and -61
  // % 60 are -1.
  const Case cases[] = {
      {59, "    0:59", " 0:59"},
      {6000, "  100:00", "--:--"},
      {5999, "   99:59", "99:59"},
      {5999999, "99999:59", "--:--"},
      {6000000, "-----:--", "--:--"},
      {0, "    0:00", " 0:00"},
      // Truncating division: the sign follows the dividend.
      {-59, "    0:-59", " 0:-59"},
      {-61, "   -1:-1", "-1:-1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatPlayingTime(c.t), c.full) << c.t;
    EXPECT_EQ(FormatShortPlayingTime(c.t), c.shortForm) << c.t;
  }
}

TEST(FormatTest, ClockTime) {
  struct Case { PlayingTime t; const char* text; };
  // Hours appear from 3600 on; 359999 is 99 * 3600 + 59 * 60 + 59, the last value that fits.
  const Case cases[] = {
      {330, "    5:30"}, {754, "   12:34"},   {3600, " 1:00:00"},
      {360000, "--:--:--"}, {359999, "99:59:59"}, {0, "    0:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatClockTime(c.t), c.text) << c.t;
}

TEST(FormatTest, Dates) {
  EXPECT_EQ(FormatDate(0), "   0/00/00");
  EXPECT_EQ(FormatDate(19970224), "1997/02/24");
  // No century is added: the year is whatever stands above the last four digits.
  EXPECT_EQ(FormatDate(970224), "  97/02/24");
  EXPECT_EQ(FormatShortDate(19970224), "97/02/24");
  EXPECT_EQ(FormatShortDate(0), " 0/00/00");
}

TEST(FormatTest, StampPlaceholderAndJapanZone) {
  // Selects Japan's zone so that the expected text does not depend on the machine.
  SetTimeZone(true);
  EXPECT_EQ(FormatStamp(0), "----/--/-- --:--");
  EXPECT_EQ(FormatStamp(-5), "----/--/-- --:--");
  // 1997-02-24 00:00 UTC is 09:00 in Japan.
  EXPECT_EQ(FormatStamp(856742400), "1997/02/24 09:00");
}

TEST(ZoneTest, JapanStampsRoundTripAndMachineZoneFollowsTheClock) {
  SetTimeZone(true);
  CivilTime wall{1997, 2, 24, 9, 0, 0, -1};
  EXPECT_EQ(StampFromCivil(wall), 856742400);
  CivilTime back;
  ASSERT_TRUE(CivilFromStamp(856742400, &back));
  EXPECT_EQ(back.hour, 9);
  EXPECT_EQ(back.weekday, 1);  // a Monday

  // Under the machine's zone a stamp of the clock is the clock's own count of seconds.
  SetClockForTesting([] { return time_t{856742400}; });
  SetTimeZone(false);
  EXPECT_EQ(StampNow(), 856742400);
  SetTimeZone(true);
  SetClockForTesting(nullptr);
}

TEST(ZoneTest, NowHeaderAndTodayReadTheLocalClock) {
  // With a fixed clock, the second cannot change between LocalClockNow and FormatNowHeader.
  SetClockForTesting([] { return time_t{856742400}; });
  SetTimeZone(true);
  CivilTime now = LocalClockNow();
  // Year and month are already calendar values, unlike those of struct tm, so they pack without an
  // offset.
  EXPECT_EQ(TodayDate(), now.year * 10000 + now.month * 100 + now.day);
  std::string header = FormatNowHeader();
  char expected[64];
  std::snprintf(expected, sizeof expected, "%4d-%02d-%02d %2d:%02d:%02d (%s)", now.year,
                now.month, now.day, now.hour, now.minute, now.second,
                WEEKDAY_NAMES[now.weekday]);
  EXPECT_EQ(header, expected);
  SetClockForTesting(nullptr);
}

TEST(CalendarTest, CheckDate) {
  struct Case { CalendarDate d; int result; };
  // A month or day of 0 passes as unknown, but the other part is still checked: 19960031 passes
  // and 19960032 does not.
  const Case cases[] = {
      {19970229, -1}, {20000229, 0}, {19960200, 0}, {19960031, 0}, {19960032, -1},
      {19961301, -1}, {-5, -1},      {0, 0},        {19000229, -1}, {19970431, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckDate(c.d), c.result) << c.d;
}

TEST(CalendarTest, DaysBetweenAndYearHelpers) {
  EXPECT_EQ(DaysBetween(19961231, 19970101), 1);
  EXPECT_EQ(DaysBetween(19970101, 19961231), -1);
  // 366 + 365, because 29 February 1996 lies between the dates.
  EXPECT_EQ(DaysBetween(19950301, 19970301), 731);
  EXPECT_EQ(DaysBetween(19970301, 19950301), -731);
  // 21 days to the end of January, 28 in February and 1 in March.
  EXPECT_EQ(DaysBetween(19970110, 19970301), 50);
  EXPECT_EQ(IsLeapYear(0), 1);
  EXPECT_EQ(IsLeapYear(1900), 0);
  EXPECT_EQ(IsLeapYear(2000), 1);
  EXPECT_EQ(DayOfYear(1996, 12, 31), 366);
  EXPECT_EQ(DayOfYear(1997, 12, 31), 365);
  EXPECT_EQ(DaysInMonth(1996, 2), 29);
  EXPECT_EQ(DaysInMonth(1997, 13), 0);
}

TEST(CalendarTest, MinuteSecondNumbers) {
  // The last two decimal digits are seconds: 430 is 4 * 60 + 30. Seconds above 59 carry over, so
  // 490 gives 4 * 60 + 90 = 330.
  EXPECT_EQ(MinuteSecondToSeconds(430), 270);
  EXPECT_EQ(SecondsToMinuteSecond(270), 430);
  EXPECT_EQ(MinuteSecondToSeconds(490), 330);
  EXPECT_EQ(MinuteSecondToSeconds(-430), -270);
}

TEST_F(ReporterFixture, ParseTimeText) {
  struct Case { const char* text; int result; PlayingTime value; };
  // Parts count from the right, so a lone number is seconds and three parts start with hours. An
  // empty part is 0, text after the digits is ignored, and a fourth part is refused.
  const Case cases[] = {
      {"270", 0, 270},       {"4:30", 0, 270},   {"1:02:03", 0, 3723}, {":30", 0, 30},
      {"4:", 0, 240},        {"4:30abc", 0, 270}, {"  -5", 0, -5},     {"", 0, 0},
      {"abc", 0, 0},         {"1:2:3:4", -1, 0}, {"::::::", -1, 0},
      {"99999999999", 0, 2147483647},
  };
  for (const auto& c : cases) {
    // A nonzero start shows that the parser writes 0 itself, also when it refuses the text.
    PlayingTime out = 12345;
    EXPECT_EQ(ParseTimeText(c.text, &out), c.result) << c.text;
    EXPECT_EQ(out, c.value) << c.text;
  }
  ASSERT_EQ(reporter.lines.size(), 2u);
  EXPECT_EQ(reporter.lines[0].first, "時間(秒)文字が異常です。"_sj);
  EXPECT_EQ(reporter.lines[0].second, "1:2:3:4");
}

TEST_F(ReporterFixture, ColonsInsideDoubleByteCharactersAreNotSeparators) {
  // 0x81 0x3A is not a real character, but its second byte is a trail byte all the same.
  PlayingTime out;
  EXPECT_EQ(ParseTimeText("1\x81:2:3:4", &out), 0);  // "1?:2", "3" and "4"
  // The first part reads as 1 because its digits stop at the lead byte.
  EXPECT_EQ(out, 1 * 3600 + 3 * 60 + 4);
  EXPECT_EQ(ParseTimeText("\x81\x5C", &out), 0);
  EXPECT_TRUE(reporter.lines.empty());
}

TEST_F(ReporterFixture, ParseDateText) {
  struct Case { const char* text; int result; CalendarDate value; };
  // Parts are packed in base 100, so 2/24 gives 2 * 100 + 24 = 224, and eight digits without a
  // separator pass as they are.
  const Case cases[] = {
      {"1997-02-24", 0, 19970224}, {"1997/2/4", 0, 19970204}, {"19970224", 0, 19970224},
      {"2/24", 0, 224},            {"97/2/24", 0, 970224},     {"", 0, 0},
      {"1/2/3/4", -1, 0},          {"1-2-3-4", -1, 0},
  };
  for (const auto& c : cases) {
    CalendarDate out = 7;
    EXPECT_EQ(ParseDateText(c.text, &out), c.result) << c.text;
    EXPECT_EQ(out, c.value) << c.text;
  }
  ASSERT_EQ(reporter.lines.size(), 2u);
  EXPECT_EQ(reporter.lines[0].first, "日付文字が異常です。"_sj);
  EXPECT_EQ(reporter.lines[1].second, "1-2-3-4");
}

// A time or date text read as its rule says, from a copy: its first 255 bytes, split at
// each separator (or alias) that is not the second byte of a double-byte character, each
// part read as strtol would read it but sticking at the 32-bit range's ends.
int PartsByTheRule(const std::string& text, char separator, char alias, int64_t base, int64_t* value) {
  const std::string copy = text.substr(0, std::min<size_t>(text.size(), 255));
  std::vector<size_t> starts = {0};
  for (size_t i = 0; i < copy.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(copy[i]);
    // A lead byte at the very end has no trail byte to skip.
    if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < copy.size())
      ++i;
    else if (copy[i] == separator || (alias && copy[i] == alias))
      starts.push_back(i + 1);
  }
  // Returns without writing value, so callers must expect 0 instead of reading it.
  if (starts.size() > 3) return -1;
  auto read = [&](size_t p) {
    while (p < copy.size() && (copy[p] == ' ' || copy[p] == '\t')) ++p;
    bool negative = false;
    // In a date '-' is a separator. Without the alias test, the empty first part of "-5" would run
    // over it and read as -5.
    if (p < copy.size() && (copy[p] == '+' || (copy[p] == '-' && alias != '-'))) negative = copy[p++] == '-';
    int64_t v = 0;
    for (; p < copy.size() && copy[p] >= '0' && copy[p] <= '9'; ++p)
      if (v <= INT32_MAX) v = v * 10 + (copy[p] - '0');
    // The negative end reaches one further, to -2147483648.
    if (v > INT32_MAX) v = negative ? 2147483648LL : INT32_MAX;
    return negative ? -v : v;
  };
  // For 1:02:03 the total goes 1, 62, 3723. It is clamped only at the end, as 64 bits hold three
  // full-range parts.
  int64_t total = 0;  // the parts as digits of the base: 60 for times, 100 for dates
  for (size_t start : starts) total = total * base + read(start);
  *value = std::clamp<int64_t>(total, INT32_MIN, INT32_MAX);
  return static_cast<int>(starts.size()) - 1;
}

TEST_F(ReporterFixture, TimesAndDatesReadAsTheRuleOnAnyMix) {
  // Mixes separators standing alone with separators taken as trail bytes, and lone lead bytes that
  // swallow whatever follows. Three of the 120-blank pieces push a text past the 255 bytes that
  // are read.
  const std::string pieces[] = {"0", "7", "12", "99999999999", " ", "\t", "+", "-", ":", "/", "x",
                                "\x81", "\x81:", "\x81/", "\x81-", "\xE0", std::string(120, ' ')};
  // The fixed seed makes a failure repeat with the same text.
  std::mt19937 random(3);
  for (int t = 0; t < 5000; ++t) {
    std::string text;
    const int n = static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) text += pieces[random() % std::size(pieces)];
    int64_t want = 0;
    PlayingTime time = 1;
    const int timeParts = PartsByTheRule(text, ':', 0, 60, &want);
    ASSERT_EQ(ParseTimeText(text.c_str(), &time), timeParts < 0 ? -1 : 0) << text;
    ASSERT_EQ(time, timeParts < 0 ? 0 : want) << text;
    CalendarDate date = 1;
    const int dateParts = PartsByTheRule(text, '/', '-', 100, &want);
    ASSERT_EQ(ParseDateText(text.c_str(), &date), dateParts < 0 ? -1 : 0) << text;
    ASSERT_EQ(date, dateParts < 0 ? 0 : want) << text;
  }
}

TEST_F(ReporterFixture, HostileTextsGiveDefinedAnswers) {
  std::string longDigits(100000, '9');
  std::string manyColons(5000, ':');
  std::string highBytes;
  for (int b = 0x80; b <= 0xFF; ++b) highBytes += static_cast<char>(b);
  PlayingTime out;
  EXPECT_EQ(ParseTimeText(longDigits.c_str(), &out), 0);
  EXPECT_EQ(out, 2147483647);
  // Even the part that is read holds far more than two separators.
  EXPECT_EQ(ParseTimeText(manyColons.c_str(), &out), -1);
  EXPECT_EQ(ParseTimeText(highBytes.c_str(), &out), 0);
  EXPECT_EQ(out, 0);
  CalendarDate date;
  EXPECT_EQ(ParseDateText(longDigits.c_str(), &date), 0);
  // A null text reads like an empty one.
  EXPECT_EQ(ParseDateText(nullptr, &date), 0);
  EXPECT_EQ(date, 0);
}

}  // namespace
}  // namespace velm
