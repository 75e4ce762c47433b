// Day numbers: unsigned 16-bit counts of days from 1 January 1900, reached
// through the host's date-text layouts (a two-digit year window of 1978 to
// 2077 for layout 1, which TodayDayNumber uses).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// 1 month/day/yy, 2 month/day/yyyy, 3 month/yy, 4 month/yyyy,
// 5 day/month/yy, 6 day/month/yyyy.
using DateLayout = int;

// The host's arrival stamps count days from 1 January 1987, day 31776.
inline constexpr std::uint16_t kStampEpochDayNumber = 31776;

// The day number of a date text in the given layout.
std::uint16_t DayNumberOfText(std::string_view text, DateLayout layout);

struct CalendarDate {
  int year;   // four digits, e.g. 1994
  int month;  // 1..12
  int day;    // 1..31
};

// The date of a text "YYYY-MM-DD" (four, two and two digits) that names a
// real day of the calendar; nullopt for anything else.
std::optional<CalendarDate> DateOfIsoText(std::string_view text);
// The date as "YYYY-MM-DD".
std::string IsoText(CalendarDate date);
// The number of a text of one or two digits; nullopt for anything else.
std::optional<int> YearsOfText(std::string_view text);
// The same month and day `years` years earlier; 29 February becomes 28
// February in a year without it.
CalendarDate YearsBefore(CalendarDate date, int years);

// The date of an arrival stamp (days since 1 January 1987).
CalendarDate DateOfStamp(std::uint16_t stamp);

// The day number of a calendar date as the host computes today's: the date
// written as a layout-1 text and read back (the two-digit year window).
// TodayDayNumber (platform/process/clock.h) is this of the local date.
std::uint16_t DayNumberOfDate(int day, int month, int year);

}  // namespace vantrel
