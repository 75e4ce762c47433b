// The date texts behind day numbers: a date written in one of the host's
// layouts and its pieces read back by the rank of their digits. Only
// day_numbers.cpp (and the tests of these pieces) use them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/day_numbers.h"

namespace vantrel {

std::string IntToText(unsigned value);
std::int16_t TextToInt(std::string_view text);
char NthDigit(std::string_view text, int n);
std::string DateText(std::uint16_t day, std::uint16_t month, std::uint16_t year, DateLayout layout);
std::int16_t DayOfText(std::string_view text, DateLayout layout);
std::int16_t MonthOfText(std::string_view text, DateLayout layout);
std::int16_t YearOfText(std::string_view text, DateLayout layout);

}  // namespace vantrel
