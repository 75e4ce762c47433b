// Decimal numbers as plain digits: what is a number, and where the limit
// cuts, up to the last value a 64-bit number holds.
#include "support/decimal_digits.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

TEST(DecimalValue, IsTheValueOfPlainDigitsUpToTheLimit) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::string text;
    std::uint64_t limit;
    std::optional<std::uint64_t> value;
  };
  const Case cases[] = {
      {"0", kMax, 0},
      {"007", kMax, 7},
      {"32767", 32767, 32767},
      {"32768", 32767, std::nullopt},
      {"0000000000000000000000032767", 32767, 32767},
      {"18446744073709551615", kMax, kMax},
      {"18446744073709551616", kMax, std::nullopt},
      {"99999999999999999999", kMax, std::nullopt},
      {"9", 5, std::nullopt},
      {"0", 0, 0},
      {"", kMax, std::nullopt},
      {"+1", kMax, std::nullopt},
      {"-1", kMax, std::nullopt},
      {" 1", kMax, std::nullopt},
      {"1 ", kMax, std::nullopt},
      {"1e3", kMax, std::nullopt},
      {"12/", kMax, std::nullopt},
      {"12:", kMax, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.text + "] limit " + std::to_string(c.limit));
    EXPECT_EQ(DecimalValue(c.text, c.limit), c.value);
  }
}

}  // namespace
}  // namespace vantrel
