// Day numbers: unsigned 16-bit counts of days from 1 January 1900, reached
// through the host's date-text layouts (a two-digit year window of 1978 to
// 2077 for layout 1, which TodayDayNumber uses).
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel {

// 1 month/day/yy, 2 month/day/yyyy, 3 month/yy, 4 month/yyyy,
// 5 day/month/yy, 6 day/month/yyyy.
using DateLayout = int;

// The host's arrival stamps count days from 1 January 1987, day 31776.
inline constexpr std::uint16_t kStampEpochDayNumber = 31776;

// The day number of a date text in the given layout.
std::uint16_t DayNumberOfText(std::string_view text, DateLayout layout);

// The day number of a calendar date as the host computes today's: the date
// written as a layout-1 text and read back (the two-digit year window).
// TodayDayNumber (platform/clock.h) is this of the local date.
std::uint16_t DayNumberOfDate(int day, int month, int year);

}  // namespace vantrel
