// The local date. Tests fix it; the program reads the system clock.
#pragma once

#include <cstdint>
#include <optional>

namespace vantrel {

struct CalendarDate {
  int year;   // four digits, e.g. 1994
  int month;  // 1..12
  int day;    // 1..31
};

CalendarDate LocalDate();

// Today's day number (support/day_numbers.h, DayNumberOfDate).
std::uint16_t TodayDayNumber();

// A fixed date for tests; std::nullopt goes back to the system clock.
void FixLocalDateForTesting(std::optional<CalendarDate> date);

}  // namespace vantrel
