// The work files between the steps of one report, in the current directory:
// a fixed base name followed by the message extension (".MSG" or ".MES").
#pragma once

#include <string>
#include <string_view>

#include "report/report_job.h"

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

}  // namespace vantrel
