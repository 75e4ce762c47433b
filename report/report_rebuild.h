// Building the Final file of one report: the staged message file with the
// report's flat conference table replaced by the six category sections and
// the optional header text of VANTREL.TXT in front of the message's lines.
#pragma once

#include <string>
#include <string_view>

#include "host/settings.h"
#include "report/report_job.h"

namespace vantrel {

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

// Writes the Final file from the Work file, VANTREL.TXT and the category
// files, and deletes the category files.
void RebuildReport(ReportJob& job);

}  // namespace vantrel
