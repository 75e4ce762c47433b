// Sorting the conferences of one report into the six category files.
//
// ClassifyEchoes reads the Extract file of the report in hand, takes the
// link's address from its header, and writes every echo line of its
// conference table, completed with source, last-arrival stamp and age, to
// the file of its category. The rebuild joins these files afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report/report_job.h"

namespace vantrel {

// The first line of a category file; the Dead title names the day limit.
std::string CategoryTitle(Category category, std::int16_t oldDays);
// The second line of a category file.
std::string_view CategoryUnderline(Category category);
// The one conference line of a category that received none.
inline constexpr std::string_view kNoneLine = " None!";

// Writes the six category files (named by report/work_files.h) and sets
// job.categoryHasLines, job.linkAddress, job.routeSource, job.routeStamp and
// job.oldDays.
void ClassifyEchoes(ReportJob& job);

}  // namespace vantrel
