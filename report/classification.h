// Sorting the conference lines of one report into the six sections of the
// rebuilt report, each line completed with the echo's source, last-arrival
// stamp and age in days. Pure: the tables come in, the sections go out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "echodata/echo_list.h"
#include "echodata/route_table.h"

namespace vantrel {

// The sections in report order.
enum class Category { kFromYou, kToYou, kAvailable, kSponsored, kDead, kNotArrived };
inline constexpr int kCategoryCount = 6;

// What a line is classified against.
struct ClassifyInput {
  const RouteTable& routes;
  const EchoList* echoNames = nullptr;  // descriptions from the echo list; null: keep the line's
  std::uint16_t todayStamp = 0;         // today in days since 1 January 1987
  std::int16_t oldDays = 0;             // the day limit (OD) as a number
  std::string_view linkAddress;         // the report's link, from its header
};

// The conference lines of each section, in table order.
using Sections = std::array<std::vector<std::string>, kCategoryCount>;

// Classifies the lines of a conference table (the first 255 bytes of each
// line after its opening line, up to and including its closing line): the
// first of them, the heading, is never classified.
Sections ClassifyTable(const std::vector<std::string>& tableLines, const ClassifyInput& input);

// Whether classifying the table looks any tag up in the echo list.
inline bool TableLooksUpEchoNames(const std::vector<std::string>& tableLines,
                                  const ClassifyInput& input) {
  return input.echoNames != nullptr && tableLines.size() > 1;
}

}  // namespace vantrel
