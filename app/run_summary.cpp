// The lines of --verbose (see run_summary.h).
#include "app/run_summary.h"

#include <cstddef>

namespace vantrel {

namespace {

// The six counts in section order, as the sysop reads them.
constexpr const char* kCountNames[kCategoryCount] = {
    "received", "sent", "available", "sponsored", "not seen", "never arrived",
};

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

std::vector<std::string> SummaryLines(const std::vector<ReportResult>& results, bool dryRun) {
  std::vector<std::string> lines;
  std::size_t rewritten = 0;
  std::size_t unchanged = 0;
  for (const ReportResult& result : results) {
    switch (result.outcome) {
      case ReportOutcome::kRebuilt:
        ++rewritten;
        lines.push_back((dryRun ? "Would rewrite " : "Rewrote ") + Named(result) + ", for " +
                        (result.linkAddress.empty() ? "(no link)" : result.linkAddress) + ": " +
                        Counts(result));
        break;
      case ReportOutcome::kAlreadyRebuilt:
        ++rewritten;
        lines.push_back((dryRun ? "Would mark " : "Marked ") + Named(result) +
                        " (already rebuilt)");
        break;
      case ReportOutcome::kLeftUnchanged:
        ++unchanged;
        break;
    }
  }
  const std::string reports = rewritten == 1 ? " report " : " reports ";
  lines.push_back(std::to_string(rewritten) + reports +
                  (dryRun ? "would be rewritten, " : "rewritten, ") + std::to_string(unchanged) +
                  " left unchanged");
  return lines;
}

}  // namespace vantrel
