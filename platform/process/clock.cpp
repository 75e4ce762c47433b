// The date in force: the settings in the environment over the system clock,
// or the date a test has fixed (see clock.h).
#include "platform/process/clock.h"

#include <time.h>

#include "platform/process/environment.h"

namespace vantrel {

namespace {

// Works out the date by reading both settings afresh at each call and falling back on SystemDate,
// which prefers a date fixed by a test. SettingProblem is the shared gate: LocalDate parses a
// setting only after it returns "", while TodayProblem passes its text on and then checks the
// range of the stamp.
constexpr char kToday[] = "VANTREL_TODAY";
constexpr char kYearsBack[] = "VANTREL_YEARS_BACK";
constexpr std::uint16_t kLastStamp = 9999;

std::optional<CalendarDate>& FixedDate() {
  static std::optional<CalendarDate> fixed;
  return fixed;
}

CalendarDate SystemDate() {
  if (FixedDate()) return *FixedDate();
  const time_t now = time(nullptr);
  struct tm local {};
  // With no setting given, TodayProblem rejects this fallback, since it lies before 1987.
  if (!LocalTimeOf(now, local)) return CalendarDate{1970, 1, 1};
  // tm_year counts from 1900 and tm_mon from 0: 114 and 4 mean May 2014.
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The problem of the settings themselves, "" when there is none.
std::string SettingProblem(const std::optional<std::string>& today,
                           const std::optional<std::string>& yearsBack) {
  if (today && yearsBack) return "Set VANTREL_TODAY or VANTREL_YEARS_BACK, not both";
  if (yearsBack && !YearsOfText(*yearsBack)) {
    return "VANTREL_YEARS_BACK must be a whole number of years";
  }
  if (today && !DateOfIsoText(*today)) return "VANTREL_TODAY must be a date YYYY-MM-DD";
  return "";
}

}  // namespace

CalendarDate SystemLocalDate() { return SystemDate(); }

bool DateSettingGiven() {
  return EnvironmentVariable(kToday).has_value() || EnvironmentVariable(kYearsBack).has_value();
}

bool DateSettingUsable() {
  return SettingProblem(EnvironmentVariable(kToday), EnvironmentVariable(kYearsBack)).empty();
}

CalendarDate LocalDate() {
  const std::optional<std::string> today = EnvironmentVariable(kToday);
  const std::optional<std::string> yearsBack = EnvironmentVariable(kYearsBack);
  // This test also keeps the two dereferences below from meeting an empty optional.
  if (!SettingProblem(today, yearsBack).empty()) return SystemDate();
  if (today) return *DateOfIsoText(*today);
  // The shift starts from a date fixed by a test too: 2024-02-29 with 10 gives 2014-02-28.
  if (yearsBack) return YearsBefore(SystemDate(), *YearsOfText(*yearsBack));
  return SystemDate();
}

std::uint16_t TodayDayNumber() {
  const CalendarDate today = LocalDate();
  return DayNumberOfDate(today.day, today.month, today.year);
}

std::string TodayProblem() {
  std::string problem =
      SettingProblem(EnvironmentVariable(kToday), EnvironmentVariable(kYearsBack));
  if (!problem.empty()) return problem;
  // A date before 1987 wraps round to a stamp far above 9999 as well.
  const auto stamp = static_cast<std::uint16_t>(TodayDayNumber() - kStampEpochDayNumber);
  // Day number 41775 gives 9999 and passes; 41776 gives 10000 and does not.
  if (stamp > kLastStamp) return "Today is past 2014-05-18: set VANTREL_YEARS_BACK";
  return "";
}

void FixLocalDateForTesting(std::optional<CalendarDate> date) { FixedDate() = date; }

}  // namespace vantrel
