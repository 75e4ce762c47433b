// The lines a report is recognised by and rebuilt with: GT16 section
// markers, the conference table's opening and closing lines, and the
// opening and heading lines of a rebuilt table.
#pragma once

#include <string>
#include <string_view>

#include "host/settings.h"
#include "support/text.h"

namespace vantrel {

// The start of a GT16 section marker line: Ctrl-X and "SOM".
inline constexpr std::string_view kSectionMarkerStart = "\x18SOM";

inline std::string SectionMarker(int sectionNumber) {
  return std::string(kSectionMarkerStart) + std::to_string(sectionNumber);
}

// The table opens and closes at a line whose first word is "Conferences",
// letter for letter.
inline bool IsTableLine(std::string_view line) {
  return WordAt(TestedPart(line), 1) == "Conferences";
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

}  // namespace vantrel
