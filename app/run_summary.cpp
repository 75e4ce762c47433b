// The lines of a run's reports and its totals (see run_summary.h).
#include "app/run_summary.h"

#include <cstddef>

#include "platform/process/clock.h"
#include "support/day_numbers.h"

namespace vantrel {

namespace {

// The six counts in section order, as the sysop reads them.
constexpr const char* kCountNames[kCategoryCount] = {
    "received", "sent", "available", "sponsored", "not seen", "never arrived",
};

// Joins the counts by position: lineCounts[i] is paired with kCountNames[i], so both must keep the
// same section order. Zero counts are written too, as in "4 received, 0 sent".
std::string Counts(const ReportResult& result) {
  std::string text;
  for (int i = 0; i < kCategoryCount; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(result.lineCounts[i]) + " " + kCountNames[i];
  }
  return text;
}

std::string Named(const ReportResult& result) {
  return result.messageFile + ", message " + std::to_string(result.messageNumber);
}

}  // namespace

// The empty text for a report left unchanged is a signal: ReportLines::ReportDone then logs
// LeftUnchangedLine instead and puts no -v line on standard output.
std::string ReportLine(const ReportResult& result, bool dryRun) {
  switch (result.outcome) {
    case ReportOutcome::kRebuilt:
      return (dryRun ? "Would rewrite " : "Rewrote ") + Named(result) + ", for " +
             (result.linkAddress.empty() ? "(no link)" : result.linkAddress) + ": " +
             Counts(result);
    case ReportOutcome::kAlreadyRebuilt:
      return (dryRun ? "Would mark " : "Marked ") + Named(result) + " (already rebuilt)";
    case ReportOutcome::kLeftUnchanged:
      break;
  }
  return "";
}

std::string LeftUnchangedLine(const ReportResult& result) {
  return "Left unchanged: " + Named(result) + " (" + result.reason + ")";
}

// Only the unchanged reports are counted, and the rest are taken as rewritten. Five results with
// two left unchanged give "3 reports rewritten, 2 left unchanged; ". The subtraction cannot wrap
// below zero, since the unchanged are part of the same list. An empty list gives "0 reports", as
// the singular is for exactly one.
std::string TotalsLine(const std::vector<ReportResult>& results, bool dryRun) {
  std::size_t unchanged = 0;
  for (const ReportResult& result : results) {
    if (result.outcome == ReportOutcome::kLeftUnchanged) ++unchanged;
  }
  const std::size_t rewritten = results.size() - unchanged;
  const std::string reports = rewritten == 1 ? " report " : " reports ";
  return std::to_string(rewritten) + reports + (dryRun ? "would be rewritten, " : "rewritten, ") +
         std::to_string(unchanged) + " left unchanged; " + TodayText();
}

// The system's own date comes first whatever the setting says, so a reader can tell a run made
// under a host date from an ordinary one.
std::string TodayText() {
  std::string text = "today " + IsoText(SystemLocalDate());
  // A setting that cannot be used names no host date: the run ends on it.
  if (DateSettingGiven() && DateSettingUsable()) text += ", host date " + IsoText(LocalDate());
  return text;
}

}  // namespace vantrel
