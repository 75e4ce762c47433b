// The lines of --verbose: one for each report rewritten (or, in a dry run,
// that would be), then the totals.
#pragma once

#include <string>
#include <vector>

#include "report/report_result.h"

namespace vantrel {

// "Rewrote 00001.MES, message 6, for 123/456: 4 received, ...", "Marked
// NAME, message N (already rebuilt)" and "N reports rewritten, M left
// unchanged"; with `dryRun` the same in the conditional ("Would rewrite").
// A report left unchanged has its own line on standard error already and is
// only counted here.
std::vector<std::string> SummaryLines(const std::vector<ReportResult>& results, bool dryRun);

}  // namespace vantrel
