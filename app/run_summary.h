// The lines that tell what became of a run's reports: one for each report
// (the -v line, or the "Left unchanged" line of standard error), the totals
// with the day counted as today, and that day's text for the log.
#pragma once

#include <string>
#include <vector>

#include "report/report_result.h"

namespace vantrel {

// "Rewrote 00001.MES, message 6, for 123/456: 4 received, ..." or "Marked
// NAME, message N (already rebuilt)"; with `dryRun` in the conditional
// ("Would rewrite"). "" for a report left unchanged: it has its own line.
std::string ReportLine(const ReportResult& result, bool dryRun);

// "Left unchanged: 00001.MSG, message 3 (no section 2)".
std::string LeftUnchangedLine(const ReportResult& result);

// "N reports rewritten, M left unchanged; " and TodayText() ("would be
// rewritten" in a dry run); the already rebuilt count as rewritten.
std::string TotalsLine(const std::vector<ReportResult>& results, bool dryRun);

// The day counted as today: "today 2026-12-26, host date 1998-12-26" with
// a date setting, "today 2026-12-26" without (or with one that cannot be
// used).
std::string TodayText();

}  // namespace vantrel
