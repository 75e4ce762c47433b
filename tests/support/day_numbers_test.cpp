// Tests of day numbers: the date texts of the six layouts, reading their
// pieces back by digit rank, the count from 1 January 1900, and the
// two-digit year window that today's day number passes through.
#include "support/day_numbers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/process/clock.h"
#include "support/date_texts.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using namespace std::string_literals;

// Checks the conversions between calendar dates, date texts in six layouts and 16-bit day numbers
// counted from 1 January 1900. Two-digit years are read as 1978 to 2077, so the tests keep apart
// the paths that pass through this window and those that carry four digits. Most tests walk a
// table of cases and name the case in a trace. The last ones cover number texts, ISO dates and
// going back a number of years.
struct Date {
  int day;
  int month;
  int year;
};

std::string Describe(const Date& date) {
  return std::to_string(date.day) + "." + std::to_string(date.month) + "." +
         std::to_string(date.year);
}

// The day number of a date through the four-digit layout, which has no
// year window.
std::uint16_t FourDigitDayNumber(const Date& date) {
  // Writing and reading must use the same layout; 2 is month, day and four-digit year.
  return DayNumberOfText(
      DateText(static_cast<std::uint16_t>(date.day), static_cast<std::uint16_t>(date.month),
               static_cast<std::uint16_t>(date.year), 2),
      2);
}

TEST(DayNumber, CountsDaysFrom1January1900) {
  // The table covers the edges of the count: 1900 has no leap day, so 28 February is 58 and 1
  // March is 59. The pair 32767 and 32768 crosses the signed 16-bit limit, which an unsigned
  // result must pass without turning negative.
  const std::vector<std::pair<Date, unsigned>> cases = {
      {{1, 1, 1900}, 0},      {{31, 1, 1900}, 30},     {{28, 2, 1900}, 58},
      {{1, 3, 1900}, 59},     {{1, 1, 1978}, 28489},   {{1, 1, 1987}, 31776},
      {{18, 9, 1989}, 32767}, {{19, 9, 1989}, 32768},  {{15, 6, 1993}, 34133},
      {{9, 3, 1994}, 34400},  {{31, 12, 1999}, 36523}, {{1, 1, 2000}, 36524},
      {{29, 2, 2000}, 36583}, {{9, 3, 2000}, 36592},   {{31, 12, 2077}, 65013},
      {{6, 6, 2079}, 65535},  {{7, 6, 2079}, 0},  // a later date wraps to 16 bits
  };
  for (const auto& [date, expected] : cases) {
    SCOPED_TRACE(Describe(date));
    EXPECT_EQ(FourDigitDayNumber(date), expected);
  }
  EXPECT_EQ(kStampEpochDayNumber, FourDigitDayNumber({1, 1, 1987}));
}

TEST(DayNumberOfDate, WidensTwoDigitYearsInto1978To2077) {
  // The year goes through its last two digits: 2078 becomes 78, which reads as 1978, so 1 January
  // 2078 gets 28489 like 1 January 1978.
  const std::vector<std::pair<Date, unsigned>> cases = {
      {{15, 6, 1993}, 34133},
      {{9, 3, 1994}, 34400},
      {{31, 12, 1999}, 36523},
      {{1, 1, 2000}, 36524},
      {{29, 2, 2000}, 36583},
      {{1, 1, 1978}, 28489},
      {{31, 12, 2077}, 65013},
      // From 2078 the two-digit year falls back into the last century.
      {{1, 1, 2078}, 28489},
      {{15, 6, 2093}, 34133},
  };
  for (const auto& [date, expected] : cases) {
    SCOPED_TRACE(Describe(date));
    EXPECT_EQ(DayNumberOfDate(date.day, date.month, date.year), expected);
  }
}

TEST(TodayDayNumber, IsTheDayNumberOfTheLocalDate) {
  {
    // FixedDate takes year, month, day, the reverse of Date in this file. Each one lives only in
    // its own block.
    testing::FixedDate date(1993, 6, 15);
    EXPECT_EQ(TodayDayNumber(), 34133);
  }
  {
    testing::FixedDate date(2078, 1, 1);
    EXPECT_EQ(TodayDayNumber(), 28489);
  }
}

struct DateTextCase {
  Date date;
  DateLayout layout;
  std::string expected;
};

TEST(DateText, WritesTwoDigitPiecesInTheLayoutsOrder) {
  // Layouts 1 and 2 put the month first, 3 and 4 leave out the day, and 5 and 6 put the day first;
  // the even ones write the year in four digits. Years below 100 are widened first, so 77 gives
  // 2077 and 78 gives 1978.
  const std::vector<DateTextCase> cases = {
      {{9, 3, 1994}, 1, "03/09/94"},
      {{9, 3, 1994}, 2, "03/09/1994"},
      {{9, 3, 1994}, 3, "03/94"},
      {{9, 3, 1994}, 4, "03/1994"},
      {{9, 3, 1994}, 5, "09/03/94"},
      {{9, 3, 1994}, 6, "09/03/1994"},
      {{9, 3, 2000}, 1, "03/09/00"},
      {{9, 3, 2005}, 1, "03/09/05"},
      {{25, 12, 2100}, 5, "25/12/00"},
      {{9, 3, 94}, 1, "03/09/94"},
      {{9, 3, 5}, 2, "03/09/2005"},
      {{9, 3, 77}, 6, "09/03/2077"},
      {{9, 3, 78}, 2, "03/09/1978"},
      {{9, 3, 1899}, 4, "03/3799"},
      {{0, 0, 0}, 1, "00/00/00"},
      // No piece is wider than four characters.
      {{12345, 3, 65535}, 2, "03/1234/6553"},
  };
  for (const DateTextCase& c : cases) {
    SCOPED_TRACE(Describe(c.date) + " layout " + std::to_string(c.layout));
    EXPECT_EQ(
        DateText(static_cast<std::uint16_t>(c.date.day), static_cast<std::uint16_t>(c.date.month),
                 static_cast<std::uint16_t>(c.date.year), c.layout),
        c.expected);
  }
}

TEST(NthDigit, GivesTheNthDigitOrElseTheLastCharacter) {
  const std::vector<std::pair<std::string, int>> texts = {
      {"03/09/94", 1}, {"03/09/94", 5}, {"03/09/94", 7}, {"a1b2c", 2},
      {"a1b2c", 3},    {"abc", 1},      {"", 1},
  };
  // Matched to texts by index, so both lists must keep the same length and order. Digits count
  // from 1 and separators are skipped: in "03/09/94" the fifth digit is 9. It has only six, so n =
  // 7 falls back to the last character, 4.
  const std::vector<char> expected = {'0', '9', '4', '2', 'c', 'c', '\0'};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE("text '" + texts[i].first + "' n " + std::to_string(texts[i].second));
    EXPECT_EQ(NthDigit(texts[i].first, texts[i].second), expected[i]);
  }
}

struct PiecesCase {
  std::string text;
  DateLayout layout;
  int day;
  int month;
  int year;
};

TEST(DatePieces, AreReadByTheRankOfTheirDigits) {
  // Pieces are found by counting digits, not by separators. "3-9-94" has the digits 3, 9, 9, 4:
  // the month takes the first two (39), the day the next two (94), and the year finds none left,
  // so the last character serves twice, giving 44 and thus 2044. Layouts without a day read as day
  // 1.
  const std::vector<PiecesCase> cases = {
      {"03/09/94", 1, 9, 3, 1994}, {"03/09/1994", 2, 9, 3, 1994}, {"03/94", 3, 1, 3, 1994},
      {"03/1994", 4, 1, 3, 1994},  {"09/03/94", 5, 9, 3, 1994},   {"09/03/1994", 6, 9, 3, 1994},
      {"01/01/77", 1, 1, 1, 2077}, {"01/01/78", 1, 1, 1, 1978},   {"01/01/00", 1, 1, 1, 2000},
      {"3-9-94", 1, 94, 39, 2044},  // too few digits: the last character stands in
      {"", 1, 0, 0, 2000},
  };
  for (const PiecesCase& c : cases) {
    SCOPED_TRACE("text '" + c.text + "' layout " + std::to_string(c.layout));
    EXPECT_EQ(DayOfText(c.text, c.layout), c.day);
    EXPECT_EQ(MonthOfText(c.text, c.layout), c.month);
    EXPECT_EQ(YearOfText(c.text, c.layout), c.year);
  }
}

TEST(DayNumberOfText, ReadsTheLayoutItIsGiven) {
  EXPECT_EQ(DayNumberOfText("02/29/00", 1), 36583);
  EXPECT_EQ(DayNumberOfText("03/09/94", 1), 34400);
  EXPECT_EQ(DayNumberOfText("09/03/94", 5), 34400);
  // A text without a day counts as the first of its month.
  EXPECT_EQ(DayNumberOfText("03/1994", 4), DayNumberOfText("03/01/1994", 2));
  EXPECT_EQ(DayNumberOfText("02/28/1900", 2), 58);
}

TEST(IntToText, WritesDecimalDigitsOnly) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(7), "7");
  EXPECT_EQ(IntToText(65535), "65535");
  EXPECT_EQ(IntToText(4294967295u), "4294967295");
}

TEST(TextToInt, ReadsOnlyAWholeDecimalNumber) {
  // Text that is not wholly a number gives 0, and so does 32768, one above the signed 16-bit
  // range. A caller cannot tell these from a real 0.
  const std::vector<std::pair<std::string, int>> cases = {
      {"94", 94}, {"0094", 94}, {"-5", -5}, {"", 0}, {"9/", 0}, {"32768", 0}, {"4 ", 0},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE("text '" + text + "'");
    EXPECT_EQ(TextToInt(text), expected);
  }
}

TEST(DateOfIsoText, TakesOnlyARealDayWrittenYyyyMmDd) {
  // Both the form and the calendar are checked: 2000 has a 29 February and 1900 has none, and a
  // missing leading zero or a space at either end is refused.
  const std::vector<std::pair<std::string, std::optional<Date>>> cases = {
      {"1998-12-22", Date{22, 12, 1998}}, {"2024-02-29", Date{29, 2, 2024}},
      {"2000-02-29", Date{29, 2, 2000}},  {"0001-01-01", Date{1, 1, 1}},
      {"2023-02-29", std::nullopt},       {"1900-02-29", std::nullopt},
      {"2024-04-31", std::nullopt},       {"2024-13-01", std::nullopt},
      {"2024-00-10", std::nullopt},       {"2024-01-00", std::nullopt},
      {"0000-01-01", std::nullopt},       {"2024-1-01", std::nullopt},
      {"24-01-01", std::nullopt},         {" 2024-01-01", std::nullopt},
      {"2024-01-01 ", std::nullopt},      {"2024/01/01", std::nullopt},
      {"+024-01-01", std::nullopt},       {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE("'" + text + "'");
    const std::optional<CalendarDate> date = DateOfIsoText(text);
    // This must stop the test on a mismatch, since *expected is read below and would be empty if
    // only the result had a date.
    ASSERT_EQ(date.has_value(), expected.has_value());
    if (!date) continue;
    // Compared as text because CalendarDate and Date are different types.
    EXPECT_EQ(Describe({date->day, date->month, date->year}), Describe(*expected));
  }
}

TEST(YearsOfText, TakesOneOrTwoDigitsOnly) {
  // Zero is a valid answer here, so refusal is nullopt and not 0.
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"0", 0},
      {"28", 28},
      {"99", 99},
      {"07", 7},
      {"100", std::nullopt},
      {"", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"-1", std::nullopt},
      {"2a", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE("'" + text + "'");
    EXPECT_EQ(YearsOfText(text), expected);
  }
}

TEST(YearsBefore, KeepsMonthAndDayAndMovesALeapDayThatIsNotThere) {
  // A leap day stays where the target year has one: 29 February 2024 less 28 years is 29 February
  // 1996, but less 1 year it becomes 28 February 2023.
  const std::vector<std::pair<std::pair<Date, int>, Date>> cases = {
      {{{22, 12, 2026}, 28}, {22, 12, 1998}}, {{{29, 2, 2024}, 28}, {29, 2, 1996}},
      {{{29, 2, 2024}, 1}, {28, 2, 2023}},    {{{29, 2, 2000}, 100}, {28, 2, 1900}},
      {{{1, 3, 2024}, 0}, {1, 3, 2024}},
  };
  for (const auto& [from, expected] : cases) {
    SCOPED_TRACE(Describe(from.first) + " less " + std::to_string(from.second) + " years");
    // CalendarDate is filled as year, month, day, so the pieces of Date are passed in reverse.
    const CalendarDate date =
        YearsBefore(CalendarDate{from.first.year, from.first.month, from.first.day}, from.second);
    EXPECT_EQ(Describe({date.day, date.month, date.year}), Describe(expected));
  }
}

}  // namespace
}  // namespace vantrel
