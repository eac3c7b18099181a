#pragma once
// The four integer kinds of time of the system, their text forms and parsers, the
// calendar arithmetic and the time zone in which date-time stamps are broken down.
//
//   playing time          signed 32-bit seconds
//   minute-second number  minutes * 100 + seconds, as typed (430 is 4:30)
//   calendar date         year * 10000 + month * 100 + day, 0 for no date
//   date-time stamp       seconds since 1970-01-01 00:00 UTC, <= 0 for not set
//
// All division truncates toward zero, so negative values give negative parts.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace velm {

using PlayingTime = int32_t;
using MinuteSecond = int32_t;
using CalendarDate = int32_t;
using DateTimeStamp = int32_t;

// "日" ... "土" (Sunday first), then "？" for a weekday that cannot be determined.
extern const char* const WEEKDAY_NAMES[8];

std::string FormatPlayingTime(PlayingTime t);       // "%5ld:%02d", "-----:--"
std::string FormatShortPlayingTime(PlayingTime t);  // "%2ld:%02d", "--:--"
std::string FormatClockTime(PlayingTime t);         // " h:mm:ss" with leading blanks
std::string FormatDate(CalendarDate d);             // "%4d/%02d/%02d"
std::string FormatShortDate(CalendarDate d);        // "%2d/%02d/%02d"
std::string FormatStamp(DateTimeStamp s);           // "yyyy/mm/dd hh:mm", "----/--/-- --:--"
std::string FormatNowHeader();                      // "yyyy-mm-dd hh:mm:ss (曜)"

CalendarDate TodayDate();
int16_t DaysBetween(CalendarDate a, CalendarDate b);
MinuteSecond SecondsToMinuteSecond(PlayingTime t);
PlayingTime MinuteSecondToSeconds(MinuteSecond n);

// 0 and the value in *out, or -1 with *out = 0 after reporting the two-line error
// through the program's error reporter.
int ParseTimeText(const char* text, PlayingTime* out);
int ParseDateText(const char* text, CalendarDate* out);

int CheckDate(CalendarDate d);
int IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
int DayOfYear(int year, int month, int day);

// japan = true: nine hours east of UTC without daylight saving (the default);
// false: the machine's own zone.
void SetTimeZone(bool japan);

// A moment broken down into calendar fields. weekday 0 = Sunday, -1 when unknown.
struct CivilTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, weekday = -1;
};

// The local clock: the machine's own wall-clock reading.
CivilTime LocalClockNow();
// The local clock as a stamp under the program's zone; StampAt gives the stamp of a
// reading of the clock.
DateTimeStamp StampNow();
DateTimeStamp StampAt(time_t seconds);
// Wall time to stamp and back under the program's zone.
DateTimeStamp StampFromCivil(const CivilTime& c);
bool CivilFromStamp(DateTimeStamp s, CivilTime* out);

// Tests replace the clock (seconds since 1970 UTC); an empty function puts the system
// clock back.
void SetClockForTesting(std::function<time_t()> now);
time_t ClockSeconds();

}  // namespace velm
