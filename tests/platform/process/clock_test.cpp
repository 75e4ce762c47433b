// The local date and today's day number.
#include "platform/process/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::FixedDate;
using testing::ScopedEnv;

// Day 0 is 1 January 1900. The year 2078 is taken as 78, thus 1978: 78 years of 365 days and 19
// leap days make 28489, which is 5644 days before the number for 15 June 1993.
TEST(TodayDayNumber, CountsFromTheFixedDateThroughTheTwoDigitWindow) {
  {
    FixedDate date(1993, 6, 15);
    EXPECT_EQ(TodayDayNumber(), 34133);
  }
  FixedDate date(2078, 1, 1);
  EXPECT_EQ(TodayDayNumber(), 28489);
}

TEST(LocalDate, ReadsTheSystemClockWhenNotFixed) {
  // Removes any fixed date, so that LocalDate has to ask the system.
  FixLocalDateForTesting(std::nullopt);
  const time_t now = time(nullptr);
  struct tm local {};
#ifdef _WIN32
  // The Windows function takes its arguments in the opposite order to localtime_r.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  const CalendarDate today = LocalDate();
  // The C library counts years from 1900 and months from 0, while CalendarDate holds the full year
  // and months from 1.
  EXPECT_EQ(today.year, local.tm_year + 1900);
  EXPECT_EQ(today.month, local.tm_mon + 1);
  EXPECT_EQ(today.day, local.tm_mday);
}

// The date in force from the two settings over a fixed system date of
// 22 December 2026, and what ends the run instead.
TEST(DateInForce, ComesFromTheSettingsOrEndsTheRunWithTheirProblem) {
  // An unset variable (nullopt) differs from an empty one: two empty values count as both being
  // set, and a single empty value is malformed. A setting that cannot be used leaves the system
  // date in force, as with 2013-02-29, a day that year did not have.
  const struct {
    std::optional<std::string> today, yearsBack;
    // Expected even where there is a problem: LocalDate still gives a date, and TodayProblem
    // reports separately. With "28" the year is 2026 - 28 = 1998, month and day unchanged.
    CalendarDate date;
    std::string problem;
  } cases[] = {
      {std::nullopt, "28", {1998, 12, 22}, ""},
      {std::nullopt, "0", {2026, 12, 22}, "Today is past 2014-05-18: set VANTREL_YEARS_BACK"},
      {std::nullopt,
       std::nullopt,
       {2026, 12, 22},
       "Today is past 2014-05-18: set VANTREL_YEARS_BACK"},
      {"2014-05-18", std::nullopt, {2014, 5, 18}, ""},
      {"1987-01-01", std::nullopt, {1987, 1, 1}, ""},
      {"2014-05-19",
       std::nullopt,
       {2014, 5, 19},
       "Today is past 2014-05-18: set VANTREL_YEARS_BACK"},
      // Before 1987 the stamp wraps round; from 2078 the two-digit year
      // window makes it 1978 and later.
      {"1986-12-31",
       std::nullopt,
       {1986, 12, 31},
       "Today is past 2014-05-18: set VANTREL_YEARS_BACK"},
      {"2080-01-01",
       std::nullopt,
       {2080, 1, 1},
       "Today is past 2014-05-18: set VANTREL_YEARS_BACK"},
      {"1998-12-22", "28", {2026, 12, 22}, "Set VANTREL_TODAY or VANTREL_YEARS_BACK, not both"},
      {"", "", {2026, 12, 22}, "Set VANTREL_TODAY or VANTREL_YEARS_BACK, not both"},
      {std::nullopt, "", {2026, 12, 22}, "VANTREL_YEARS_BACK must be a whole number of years"},
      {std::nullopt, "100", {2026, 12, 22}, "VANTREL_YEARS_BACK must be a whole number of years"},
      {"", std::nullopt, {2026, 12, 22}, "VANTREL_TODAY must be a date YYYY-MM-DD"},
      {"2013-02-29", std::nullopt, {2026, 12, 22}, "VANTREL_TODAY must be a date YYYY-MM-DD"},
  };
  // Stands in for the clock only; the settings are still applied on top of it.
  FixedDate system(2026, 12, 22);
  for (const auto& c : cases) {
    SCOPED_TRACE("VANTREL_TODAY " + c.today.value_or("<not set>") + ", VANTREL_YEARS_BACK " +
                 c.yearsBack.value_or("<not set>"));
    // Both variables are set or removed for each case, so values from the tester's own environment
    // or the case before cannot leak in.
    ScopedEnv today("VANTREL_TODAY", c.today);
    ScopedEnv yearsBack("VANTREL_YEARS_BACK", c.yearsBack);
    const CalendarDate date = LocalDate();
    EXPECT_EQ(date.year, c.date.year);
    EXPECT_EQ(date.month, c.date.month);
    EXPECT_EQ(date.day, c.date.day);
    // The day number must follow the date in force, not the system date. Note the argument order:
    // day, month, year.
    EXPECT_EQ(TodayDayNumber(), DayNumberOfDate(c.date.day, c.date.month, c.date.year));
    EXPECT_EQ(TodayProblem(), c.problem);
  }
}

}  // namespace
}  // namespace vantrel
