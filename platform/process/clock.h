// Today's date. A host still in use keeps its DOS clock set back (its
// arrival stamps cannot count past 18 May 2014), and the stamps count on
// that clock, so the date in force is, in this order:
//   VANTREL_TODAY=YYYY-MM-DD        that date (reruns, tests);
//   VANTREL_YEARS_BACK=N (0 to 99)  the system's local date N years back,
//                                   same month and day (29 February becomes
//                                   28 February in a year without it);
//   neither                         the system's local date.
// A variable counts as set when it is in the environment, even empty. Tests
// fix the system's date.
#pragma once

#include <time.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/day_numbers.h"

namespace vantrel {

// The date in force (the system's when a setting is unusable: the run ends
// on TodayProblem before that matters).
CalendarDate LocalDate();

// The system's own local date (or the one a test fixed), whatever the
// settings say.
CalendarDate SystemLocalDate();
// Whether a date setting (VANTREL_TODAY or VANTREL_YEARS_BACK) is given,
// and whether what is given can be used (one of them, of its form).
bool DateSettingGiven();
bool DateSettingUsable();

// The local time of a moment (localtime_r; localtime_s on Windows).
bool LocalTimeOf(time_t time, struct tm& local);

// Today's day number (support/day_numbers.h, DayNumberOfDate) of the date
// in force.
std::uint16_t TodayDayNumber();

// Why today cannot be used, "" when it can: both variables set, a value not
// of its form, or today's arrival stamp (day number less 31776, modulo
// 65536) above 9999. The texts are the run's fatal messages.
std::string TodayProblem();

// A fixed system date for tests; std::nullopt goes back to the system clock.
void FixLocalDateForTesting(std::optional<CalendarDate> date);

}  // namespace vantrel
