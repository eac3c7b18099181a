/*
 * Converts times and dates between packed integers, text and broken-down calendar fields. Both
 * parsers split their text with one shared reader and then weight the parts into a single number,
 * clamped to 32 bits. Readings of the clock are broken down in the machine's zone, and those
 * wall-clock fields are then turned into a stamp under the program's zone. Two globals steer this,
 * the zone switch and the replaceable clock; they are read at each call, so a change affects later
 * conversions but not stamps already made.
 */
#include "core/time_values.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/error_reporter.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

// The order follows tm_wday, with Sunday at 0. WeekdayName sends any number outside 0 to 6 to the
// last entry.
const char* const WEEKDAY_NAMES[8] = {"日"_sj, "月"_sj, "火"_sj, "水"_sj, "木"_sj, "金"_sj, "土"_sj, "？"_sj};

namespace {

// A fixed offset is enough, as this zone is treated as having no daylight saving.
constexpr int kJapanOffsetSeconds = 9 * 3600;
constexpr size_t kParseBufferBytes = 255;

bool g_japanZone = true;
std::function<time_t()> g_clock;

// Text beyond 63 bytes would be cut off by snprintf, so a longer format needs a larger buffer.
std::string Printf(const char* format, auto... args) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

int32_t ClampToInt32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The first 255 bytes of a time or date text split at every `separator` (and `alias`)
// that is not the second byte of a double-byte character, each part read as a number
// (leading blanks and tabs, an optional sign, then digits up to the first other byte; no
// digits gives 0, and values beyond the 32-bit range stick at its ends), in one pass over
// the text. Returns the number of separators, or -1 past two (the rest is not read then);
// values[i] is part i.
int ReadParts(const char* text, char separator, char alias, int64_t values[3]) {
  // A null or empty text has no bytes to read and gives one part of 0, so both parsers accept it
  // as the value 0.
  const size_t n = text ? strnlen(text, kParseBufferBytes) : 0;
  auto isSeparator = [separator, alias](char c) { return c == separator || (alias != 0 && c == alias); };
  size_t i = 0;
  for (int part = 0;; ++part) {
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // A sign that is also a separator is not taken as a sign. In a date, "-5" is therefore an
    // empty first part and then 5.
    if (i < n && (text[i] == '+' || text[i] == '-') && !isSeparator(text[i])) negative = text[i++] == '-';
    int64_t value = 0;
    // The value stops growing once it is past the 32-bit range, so a long row of digits cannot
    // overflow the 64 bits; the remaining digits are still stepped over.
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
      if (value <= INT32_MAX) value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) value = negative ? -int64_t{INT32_MIN} : INT32_MAX;
    values[part] = negative ? -value : value;
    // The rest of the part, up to its separator.
    while (i < n && !isSeparator(text[i])) i += IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < n ? 2 : 1;
    if (i >= n) return part;
    // A third separator ends the reading here, before a fourth part could be written past
    // values[2].
    if (part == 2) return -1;
    ++i;
  }
}

int YearLength(int year) { return IsLeapYear(year) ? 366 : 365; }

CivilTime CivilFromTm(const struct tm& tm) {
  CivilTime c;
  c.year = tm.tm_year + 1900;
  c.month = tm.tm_mon + 1;
  c.day = tm.tm_mday;
  c.hour = tm.tm_hour;
  c.minute = tm.tm_min;
  c.second = tm.tm_sec;
  c.weekday = (tm.tm_wday >= 0 && tm.tm_wday <= 6) ? tm.tm_wday : -1;
  return c;
}

struct tm TmFromCivil(const CivilTime& c) {
  struct tm tm {};
  tm.tm_year = c.year - 1900;
  tm.tm_mon = c.month - 1;
  tm.tm_mday = c.day;
  tm.tm_hour = c.hour;
  tm.tm_min = c.minute;
  tm.tm_sec = c.second;
  // Leaves it to mktime to find out whether daylight saving applies at that time.
  tm.tm_isdst = -1;
  return tm;
}

const char* WeekdayName(int weekday) {
  return WEEKDAY_NAMES[(weekday >= 0 && weekday <= 6) ? weekday : 7];
}

}  // namespace

std::string FormatPlayingTime(PlayingTime t) {
  // The minutes have five columns, so from 100000 minutes on dashes of the same width are shown.
  if (t / 60 > 99999) return "-----:--";
  return Printf("%5ld:%02d", static_cast<long>(t / 60), static_cast<int>(t % 60));
}

std::string FormatShortPlayingTime(PlayingTime t) {
  // 5999 seconds still gives "99:59"; 6000 gives the dashes.
  if (t / 60 > 99) return "--:--";
  return Printf("%2ld:%02d", static_cast<long>(t / 60), static_cast<int>(t % 60));
}

std::string FormatClockTime(PlayingTime t) {
  int hours = t / 3600;
  int minutes = (t % 3600) / 60;
  int seconds = (t % 3600) % 60;
  if (hours > 99) return "--:--:--";
  std::string text = Printf("%2d:%02d:%02d", hours, minutes, seconds);
  if (hours <= 0) {
    // Without hours, the hour columns and their colon become blanks, and so does a leading zero of
    // the minutes. The text keeps its eight columns: 65 seconds turns from " 0:01:05" into "
    // 1:05".
    text.replace(0, 3, "   ");
    if (minutes < 10) text[3] = ' ';
  }
  return text;
}

std::string FormatDate(CalendarDate d) {
  return Printf("%4d/%02d/%02d", d / 10000, (d % 10000) / 100, d % 100);
}

std::string FormatShortDate(CalendarDate d) {
  // Only the last two digits of the year are kept, padded with a blank: 20050305 gives " 5/03/05".
  return Printf("%2d/%02d/%02d", (d / 10000) % 100, (d % 10000) / 100, d % 100);
}

std::string FormatStamp(DateTimeStamp s) {
  CivilTime c;
  if (s <= 0 || !CivilFromStamp(s, &c)) return "----/--/-- --:--";
  return Printf("%4d/%02d/%02d %02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
}

std::string FormatNowHeader() {
  CivilTime c;
  // The stamp was made from wall-clock fields under the same zone, so breaking it down gives the
  // machine's wall time back. The clock itself is read only if that fails.
  if (!CivilFromStamp(StampNow(), &c)) c = LocalClockNow();
  return Printf("%4d-%02d-%02d %2d:%02d:%02d (%s)", c.year, c.month, c.day, c.hour, c.minute,
                c.second, WeekdayName(c.weekday));
}

CalendarDate TodayDate() {
  CivilTime c = LocalClockNow();
  return c.year * 10000 + c.month * 100 + c.day;
}

int16_t DaysBetween(CalendarDate a, CalendarDate b) {
  int ya = a / 10000, yb = b / 10000;
  auto doy = [](CalendarDate d) { return DayOfYear(d / 10000, (d % 10000) / 100, d % 100); };
  auto forward = [&](CalendarDate from, CalendarDate to) {
    int yf = from / 10000, yt = to / 10000;
    // Adds the days left in the first year, the whole years between and the day number in the last
    // year. From 20231230 to 20240102 that is 365 - 364 = 1, no whole years, and 2, so 3.
    long days = YearLength(yf) - doy(from);
    for (int y = yf + 1; y < yt; ++y) days += YearLength(y);
    return days + doy(to);
  };
  long days;
  if (ya == yb) {
    days = doy(b) - doy(a);
  } else if (ya < yb) {
    days = forward(a, b);
  } else {
    days = -forward(b, a);
  }
  // Keeps the low 16 bits, so a distance outside the range wraps around instead of sticking at its
  // end: 40000 days come out as -25536.
  return static_cast<int16_t>(static_cast<uint16_t>(days & 0xFFFF));
}

MinuteSecond SecondsToMinuteSecond(PlayingTime t) {
  // Computed in 64 bits because the result can outgrow its input: the largest playing time would
  // give over 3.5 billion before the clamp.
  return ClampToInt32(int64_t{t / 60} * 100 + t % 60);
}

PlayingTime MinuteSecondToSeconds(MinuteSecond n) {
  // Seconds of 60 to 99 are accepted and carried over: 175 is 1 * 60 + 75 = 135.
  return ClampToInt32(int64_t{n / 100} * 60 + n % 100);
}

int ParseTimeText(const char* text, PlayingTime* out) {
  int64_t part[3];
  int64_t value;
  switch (ReadParts(text, ':', 0, part)) {
    case 0: value = part[0]; break;
    case 1: value = part[0] * 60 + part[1]; break;
    // "1:02:03" gives 3600 + 120 + 3 = 3723. The parts are not held below 60, and the 64-bit sum
    // has room for three parts at their limits.
    case 2: value = part[0] * 3600 + part[1] * 60 + part[2]; break;
    default:
      *out = 0;
      ReportError("時間(秒)文字が異常です。"_sj, text ? text : "");
      return -1;
  }
  *out = ClampToInt32(value);
  return 0;
}

int ParseDateText(const char* text, CalendarDate* out) {
  int64_t part[3];
  int64_t value;
  switch (ReadParts(text, '/', '-', part)) {
    // One part alone is taken as the packed number itself, so "20240305" and "2024-3-5" give the
    // same date, while "3/5" gives 305 with year 0. Whether the date can exist is left to
    // CheckDate.
    case 0: value = part[0]; break;
    case 1: value = part[0] * 100 + part[1]; break;
    case 2: value = part[0] * 10000 + part[1] * 100 + part[2]; break;
    default:
      *out = 0;
      ReportError("日付文字が異常です。"_sj, text ? text : "");
      return -1;
  }
  *out = ClampToInt32(value);
  return 0;
}

int CheckDate(CalendarDate d) {
  if (d == 0) return 0;
  if (d < 0) return -1;
  int month = (d % 10000) / 100;
  if (month > 12) return -1;
  // A month of 0 allows days up to 31. Year 0 counts as a leap year by IsLeapYear, so 229,
  // February 29 without a year, passes.
  int limit = month == 0 ? 31 : DaysInMonth(d / 10000, month);
  return d % 100 > limit ? -1 : 0;
}

// The century rule makes 1900 a common year, and the 400-year rule makes 2000 a leap year.
int IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0; }

int DaysInMonth(int year, int month) {
  static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kLengths[month - 1] + (month == 2 ? IsLeapYear(year) : 0);
}

int DayOfYear(int year, int month, int day) {
  int days = day;
  // Adds the full months before this one: March 1, 2024 is 31 + 29 + 1 = 61. The bound of 12 stops
  // the sum for a larger month, and the day is added unchecked.
  for (int m = 1; m < month && m <= 12; ++m) days += DaysInMonth(year, m);
  return days;
}

void SetTimeZone(bool japan) { g_japanZone = japan; }

void SetClockForTesting(std::function<time_t()> now) { g_clock = std::move(now); }

time_t ClockSeconds() { return g_clock ? g_clock() : std::time(nullptr); }

namespace {

CivilTime LocalClockAt(time_t seconds) {
  struct tm tm {};
  // If the reading cannot be broken down, the start of 1970 is returned, a Thursday (4), so
  // callers get usable fields in either case.
  if (!localtime_r(&seconds, &tm)) return CivilTime{1970, 1, 1, 0, 0, 0, 4};
  return CivilFromTm(tm);
}

}  // namespace

CivilTime LocalClockNow() { return LocalClockAt(ClockSeconds()); }

DateTimeStamp StampNow() { return StampAt(ClockSeconds()); }
// The fields come from the machine's zone but are read as the program's zone. On a machine set to
// UTC, 12:00 under the Japan setting becomes the stamp of 03:00 UTC, which CivilFromStamp shows as
// 12:00 again.
DateTimeStamp StampAt(time_t seconds) { return StampFromCivil(LocalClockAt(seconds)); }

DateTimeStamp StampFromCivil(const CivilTime& c) {
  struct tm tm = TmFromCivil(c);
  // timegm reads the fields as UTC, so the nine hours are taken off afterwards: 09:00 on January
  // 1, 1970 gives 0.
  time_t seconds = g_japanZone ? timegm(&tm) - kJapanOffsetSeconds : mktime(&tm);
  if (seconds > INT32_MAX) return INT32_MAX;
  if (seconds < INT32_MIN) return INT32_MIN;
  return static_cast<DateTimeStamp>(seconds);
}

bool CivilFromStamp(DateTimeStamp s, CivilTime* out) {
  struct tm tm {};
  time_t seconds = s;
  bool ok;
  if (g_japanZone) {
    // Undoes the subtraction in StampFromCivil; the two must use the same offset for a time to
    // survive the round trip.
    seconds += kJapanOffsetSeconds;
    ok = gmtime_r(&seconds, &tm) != nullptr;
  } else {
    ok = localtime_r(&seconds, &tm) != nullptr;
  }
  // On failure *out is left as it was, so a caller must look at the result before using the
  // fields.
  if (ok) *out = CivilFromTm(tm);
  return ok;
}

}  // namespace velm
