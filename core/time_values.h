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

using PlayingTime = int32_t;    // seconds
using MinuteSecond = int32_t;   // minutes * 100 + seconds
using CalendarDate = int32_t;   // year * 10000 + month * 100 + day; 0: none
using DateTimeStamp = int32_t;  // seconds since 1970 UTC; <= 0: not set

// "日" ... "土" (Sunday first), then "？" for a weekday that cannot be determined.
extern const char* const WEEKDAY_NAMES[8];

std::string FormatPlayingTime(PlayingTime t);       // "%5ld:%02d", "-----:--"
std::string FormatShortPlayingTime(PlayingTime t);  // "%2ld:%02d", "--:--"
std::string FormatClockTime(PlayingTime t);         // " h:mm:ss" with leading blanks
std::string FormatDate(CalendarDate d);             // "%4d/%02d/%02d"
std::string FormatShortDate(CalendarDate d);        // "%2d/%02d/%02d"
std::string FormatStamp(DateTimeStamp s);           // "yyyy/mm/dd hh:mm", "----/--/-- --:--"
std::string FormatNowHeader();                      // "yyyy-mm-dd hh:mm:ss (曜)"

// Today's date by the local clock.
CalendarDate TodayDate();
// The days from a to b (negative when b is earlier), kept to 16 bits as the file fields are.
int16_t DaysBetween(CalendarDate a, CalendarDate b);
// 270 seconds as 430 (4:30), and back; both clamped to 32 bits.
MinuteSecond SecondsToMinuteSecond(PlayingTime t);
PlayingTime MinuteSecondToSeconds(MinuteSecond n);

// 0 and the value in *out, or -1 with *out = 0 after reporting the two-line error
// through the program's error reporter.
// ParseTimeText reads "s", "m:s" or "h:m:s" as seconds.
int ParseTimeText(const char* text, PlayingTime* out);
// ParseDateText reads "d", "m/d" or "y/m/d" ('-' also separates) as a calendar date.
int ParseDateText(const char* text, CalendarDate* out);

// 0 for no date or a possible one (a month or day of 0 stands for any), -1 for a negative
// date, a month past 12 or a day past the month's end.
int CheckDate(CalendarDate d);
int IsLeapYear(int year);  // 1 for a leap year of the Gregorian calendar, else 0
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
int DayOfYear(int year, int month, int day);  // 1 for January 1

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
DateTimeStamp StampAt(time_t seconds);  // the stamp of a reading of the local clock
// Wall time to stamp (clamped to 32 bits) and back under the program's zone; false when the
// stamp cannot be broken down.
DateTimeStamp StampFromCivil(const CivilTime& c);
bool CivilFromStamp(DateTimeStamp s, CivilTime* out);

// Tests replace the clock (seconds since 1970 UTC); an empty function puts the system
// clock back.
void SetClockForTesting(std::function<time_t()> now);
// The clock's reading in seconds since 1970 UTC: the test's clock when one is set.
time_t ClockSeconds();

}  // namespace velm
