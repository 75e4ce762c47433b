// The local date from the system clock, or the date a test has fixed.
#include "platform/clock.h"

#include <time.h>

#include "support/day_numbers.h"

namespace vantrel {

namespace {

std::optional<CalendarDate>& FixedDate() {
  static std::optional<CalendarDate> fixed;
  return fixed;
}

}  // namespace

CalendarDate LocalDate() {
  if (FixedDate()) return *FixedDate();
  const time_t now = time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local) == nullptr) return CalendarDate{1970, 1, 1};
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::uint16_t TodayDayNumber() {
  const CalendarDate today = LocalDate();
  return DayNumberOfDate(today.day, today.month, today.year);
}

void FixLocalDateForTesting(std::optional<CalendarDate> date) { FixedDate() = date; }

}  // namespace vantrel
