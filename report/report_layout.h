// The lines a report is recognised by and rebuilt with: GT16 section
// markers, the conference table's opening and closing lines, and the whole
// layout of a rebuilt table (opening line, headings, each section's title
// and underline, the "none" line).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "host/settings.h"
#include "platform/files/line_stream.h"
#include "report/classification.h"
#include "support/text.h"

namespace vantrel {

// The start of a GT16 section marker line: Ctrl-X and "SOM".
inline constexpr std::string_view kSectionMarkerStart = "\x18SOM";

inline std::string SectionMarker(int sectionNumber) {
  return std::string(kSectionMarkerStart) + std::to_string(sectionNumber);
}

// The table opens and closes at a line whose first word is "Conferences",
// letter for letter. Every line of every message is tested: in place, the
// leading blanks (eight in front of most conference lines) skipped eight at
// a time.
inline bool IsTableLine(std::string_view line) {
  constexpr std::string_view kWord = "Conferences";
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020;
  line = TestedPart(line);
  std::size_t start = 0;
  for (std::uint64_t eight = 0; start + 8 <= line.size(); start += 8) {
    std::memcpy(&eight, line.data() + start, 8);
    if (eight != kEightBlanks) break;
  }
  while (start < line.size() && line[start] == ' ') ++start;
  line.remove_prefix(start);
  return line.starts_with(kWord) && (line.size() == kWord.size() || line[kWord.size()] == ' ');
}

// The opening line of a rebuilt table.
inline std::string RebuiltOpeningLine(const Settings& settings) {
  return "Conferences Available at " + settings.net + "/" + settings.node.str() + ":";
}

// The three heading lines that follow the rebuilt opening line (after one
// empty line).
inline constexpr std::string_view kRebuiltHeadingLines[3] = {
    "                                                                      Day",
    " Status Echo ID        Description                     Source   Last  Old",
    " ====== =======        ===========                     =======  ====  ===",
};

// The first line of a section; the Dead title names the day limit.
std::string CategoryTitle(Category category, std::int16_t oldDays);
// The second line of a section.
std::string_view CategoryUnderline(Category category);
// The one line of a section that received none.
inline constexpr std::string_view kNoneLine = " None!";

// The rebuilt table, each line ended by CR LF: the opening line, the
// headings and every section that received a line (all six with
// `showNone`), then an empty line; the old closing line follows it.
void WriteRebuiltTable(ByteSink& out, const Settings& settings, const Sections& sections,
                       std::int16_t oldDays, bool showNone);

}  // namespace vantrel
