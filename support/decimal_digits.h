// Decimal numbers written as plain digits, the one way the program reads
// them: from the host's files, the environment, the setup answers and its
// own journal and folder names. No sign, no blanks: callers that allow
// them take them off first.
#pragma once

#include <concepts>
#include <limits>
#include <optional>
#include <string_view>

namespace vantrel {

inline bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is one or more decimal digits.
inline bool AllDecimalDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsDecimalDigit(c)) return false;
  }
  return true;
}

// The value of `text` when it is one or more decimal digits and at most
// `limit` (not negative); leading zeros count for nothing. Anything else,
// a value past `limit` included, gives nothing.
template <std::integral Number>
std::optional<Number> DecimalValue(std::string_view text,
                                   Number limit = std::numeric_limits<Number>::max()) {
  if (text.empty()) return std::nullopt;
  Number value = 0;
  for (const char c : text) {
    if (!IsDecimalDigit(c)) return std::nullopt;
    const auto digit = static_cast<Number>(c - '0');
    // value * 10 + digit <= limit, asked without overflowing.
    if (digit > limit || value > (limit - digit) / 10) return std::nullopt;
    value = static_cast<Number>(value * 10 + digit);
  }
  return value;
}

}  // namespace vantrel
