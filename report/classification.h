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
#include "support/line_buffer.h"
#include "support/tag_index.h"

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
  // IndexBothTables of these two tables, so that a line's tag is looked up
  // once for both; null: in each table on its own (the same answers).
  const TagIndex* bothTables = nullptr;
};

// One index over the tags of the echo list (null: none) and the routing
// table: where each tag's description and routing facts stand, both in one
// slot. Built once a run, beside the tables.
TagIndex IndexBothTables(const EchoList* echoNames, const RouteTable& routes);

// The conference lines of each section, in table order: one buffer a
// section, each line in it ended by CR LF (no line holds a CR), as the
// rebuilt table writes them. A run clears and refills the same sections for
// every report, so their memory is taken once.
struct Sections {
  std::array<std::string, kCategoryCount> text;
  std::array<int, kCategoryCount> count{};

  void Clear() {
    for (std::string& lines : text) lines.clear();
    count.fill(0);
  }
  // The lines of one section, without their line ends.
  std::vector<std::string> Lines(Category category) const;
};

// Classifies the lines of a conference table (the first 255 bytes of each
// line after its opening line, up to and including its closing line) into
// `sections`, cleared first: the first of them, the heading, is never
// classified.
void ClassifyTable(const LineBuffer& tableLines, const ClassifyInput& input, Sections& sections);

// Whether classifying the table looks any tag up in the echo list.
inline bool TableLooksUpEchoNames(const LineBuffer& tableLines, const ClassifyInput& input) {
  return input.echoNames != nullptr && tableLines.size() > 1;
}

}  // namespace vantrel
