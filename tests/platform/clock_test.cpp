// The local date and today's day number.
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::FixedDate;

// Day 0 is 1 January 1900. Only the last two digits of the year count, so 2078 is taken as 1978:
// 78 * 365 days and 19 leap days make 28489.
TEST(TodayDayNumber, CountsFromTheFixedDateThroughTheTwoDigitWindow) {
  {
    FixedDate date(1993, 6, 15);
    EXPECT_EQ(TodayDayNumber(), 34133);
  }
  FixedDate date(2078, 1, 1);
  EXPECT_EQ(TodayDayNumber(), 28489);
}

TEST(LocalDate, ReadsTheSystemClockWhenNotFixed) {
  // Drops any fixed date, so that LocalDate has to ask the clock.
  FixLocalDateForTesting(std::nullopt);
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  const CalendarDate today = LocalDate();
  // struct tm counts years from 1900 and months from 0.
  EXPECT_EQ(today.year, local.tm_year + 1900);
  EXPECT_EQ(today.month, local.tm_mon + 1);
  EXPECT_EQ(today.day, local.tm_mday);
}

}  // namespace
}  // namespace vantrel
