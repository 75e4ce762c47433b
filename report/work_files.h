// The work files between the steps of one report, in the current directory
// (a fixed base name followed by the message extension, ".MSG" or ".MES"),
// and the lines that the steps look for in them: GT16 section markers and
// the conference table's opening and closing lines.
#pragma once

#include <string>
#include <string_view>

#include "report/report_job.h"
#include "support/text.h"

namespace vantrel {

inline constexpr std::string_view kWorkBase = "WORK";
inline constexpr std::string_view kExtractBase = "EXTRACT";
inline constexpr std::string_view kFinalBase = "Final";

// The category files, in report order (Category's order).
inline constexpr std::string_view kCategoryBases[kCategoryCount] = {
    "FromYou", "ToYou", "Availabl", "Sponsore", "Dead", "NotArriv"};

inline std::string WorkFileName(std::string_view base, const ReportJob& job) {
  return std::string(base) + job.settings.messageExt.str();
}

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

}  // namespace vantrel
