// Day numbers: calendar dates to unsigned 16-bit counts of days from
// 1 January 1900, by way of the host's date texts.
//
// A date is always written as a text first and its pieces are read back by
// the rank of their digits, so a layout with a two-digit year passes its
// year through the 1978..2077 window on the way.
#include "support/day_numbers.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "support/date_texts.h"
#include "support/decimal_digits.h"
#include "support/text.h"

namespace vantrel {

namespace {

// The widest any day, month or year piece of a date text can be.
constexpr std::size_t kPieceCapacity = 4;

// A decimal piece with a "0" in front of values below 10, cut to its
// capacity.
std::string Piece(unsigned value) {
  std::string piece = IntToText(value);
  if (value < 10) piece.insert(0, "0");
  return piece.substr(0, kPieceCapacity);
}

// The digits of the text at the given ranks, joined and read as a number.
std::int16_t DigitsAt(std::string_view text, std::initializer_list<int> ranks) {
  std::string digits;
  for (int rank : ranks) digits.push_back(NthDigit(text, rank));
  return TextToInt(digits);
}

bool HasTwoDigitYear(DateLayout layout) { return layout == 1 || layout == 3 || layout == 5; }

}  // namespace

std::string IntToText(unsigned value) { return std::to_string(value); }

// A whole decimal number in 16 bits, as ReadSignedNumber reads it.
std::int16_t TextToInt(std::string_view text) { return ReadSignedNumber(text); }

// Walks the text counting digits; stops at the digit that brings the count
// to n, else at the last character. An n below 1 is never reached, so it
// gives the last character too.
char NthDigit(std::string_view text, int n) {
  text = TestedPart(text);
  if (text.empty()) return '\0';
  int count = 0;
  for (char c : text) {
    if (IsDecimalDigit(c) && ++count == n) return c;
  }
  return text.back();
}

std::string DateText(std::uint16_t day, std::uint16_t month, std::uint16_t year,
                     DateLayout layout) {
  unsigned fullYear = year;
  if (HasTwoDigitYear(layout)) {
    if (fullYear > 99) fullYear %= 100;
  } else if (fullYear < 78) {
    fullYear += 2000;
  } else if (fullYear < 1900) {
    fullYear += 1900;
  }
  const std::string d = Piece(day);
  const std::string m = Piece(month);
  const std::string y = Piece(fullYear);
  switch (layout) {
    case 1:
    case 2:
      return m + "/" + d + "/" + y;
    case 3:
    case 4:
      return m + "/" + y;
    case 5:
    case 6:
      return d + "/" + m + "/" + y;
    default:
      return std::string();  // no such layout
  }
}

std::int16_t DayOfText(std::string_view text, DateLayout layout) {
  switch (layout) {
    case 1:
    case 2:
      return DigitsAt(text, {3, 4});
    case 3:
    case 4:
      return 1;  // a month-and-year text stands for the month's first day
    default:
      return DigitsAt(text, {1, 2});
  }
}

std::int16_t MonthOfText(std::string_view text, DateLayout layout) {
  if (layout == 5 || layout == 6) return DigitsAt(text, {3, 4});
  return DigitsAt(text, {1, 2});
}

std::int16_t YearOfText(std::string_view text, DateLayout layout) {
  std::int16_t year = 0;
  switch (layout) {
    case 2:
    case 6:
      year = DigitsAt(text, {5, 6, 7, 8});
      break;
    case 3:
      year = DigitsAt(text, {3, 4});
      break;
    case 4:
      year = DigitsAt(text, {3, 4, 5, 6});
      break;
    default:
      year = DigitsAt(text, {5, 6});
      break;
  }
  if (year < 78) return static_cast<std::int16_t>(year + 2000);
  if (year < 1000) return static_cast<std::int16_t>(year + 1900);
  return year;
}

std::uint16_t DayNumberOfText(std::string_view text, DateLayout layout) {
  const int d = DayOfText(text, layout);
  const int m = MonthOfText(text, layout);
  const int y = YearOfText(text, layout);
  // January and February 1900 precede the first March-based year.
  if (y == 1900 && m <= 2) return static_cast<std::uint16_t>(m == 1 ? d - 1 : d + 30);
  // Years begin on 1 March, so that the leap day is the last day of a year.
  const int marchMonth = m > 2 ? m - 3 : m + 9;
  const int marchYear = m > 2 ? y : y - 1;
  const std::uint32_t yearsSince1900 = static_cast<std::uint16_t>(marchYear - 1900);
  const std::uint32_t daysOfYears = yearsSince1900 * 1461 / 4;
  const int daysOfMonths = (153 * marchMonth + 2) / 5;
  return static_cast<std::uint16_t>(daysOfYears +
                                    static_cast<std::uint32_t>(daysOfMonths + d + 58));
}

namespace {

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<CalendarDate> DateOfIsoText(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::optional<int> year = DecimalValue<int>(text.substr(0, 4));
  const std::optional<int> month = DecimalValue<int>(text.substr(5, 2));
  const std::optional<int> day = DecimalValue<int>(text.substr(8, 2));
  if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12 || *day < 1 ||
      *day > DaysInMonth(*year, *month)) {
    return std::nullopt;
  }
  return CalendarDate{*year, *month, *day};
}

std::string IsoText(CalendarDate date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::optional<int> YearsOfText(std::string_view text) {
  if (text.size() > 2) return std::nullopt;
  return DecimalValue<int>(text);
}

CalendarDate YearsBefore(CalendarDate date, int years) {
  date.year -= years;
  date.day = std::min(date.day, DaysInMonth(date.year, date.month));
  return date;
}

std::uint16_t DayNumberOfDate(int day, int month, int year) {
  return DayNumberOfText(
      DateText(static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(month),
               static_cast<std::uint16_t>(year), 1),
      1);
}

CalendarDate DateOfStamp(std::uint16_t stamp) {
  // Days counted in eras of 400 years from 1 March of year 0, so that a
  // leap day ends its year.
  constexpr long kDaysTo1987FromMarchOfYear0 = 725677;
  const long days = kDaysTo1987FromMarchOfYear0 + stamp;
  const long era = days / 146097;
  const long dayOfEra = days - era * 146097;
  const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long monthFromMarch = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return CalendarDate{year, month, day};
}

}  // namespace vantrel
