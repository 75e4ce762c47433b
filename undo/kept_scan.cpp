// A run's scan with its originals kept (see kept_scan.h).
#include "undo/kept_scan.h"

#include <algorithm>

#include "platform/files/kept_files.h"
#include "undo/kept_runs.h"

namespace vantrel {

// Runs the scan with a keeper that saves message files before they are replaced, clears up after a
// scan that throws, and prunes older runs only once a report was rebuilt.
ScanOutcome ScanKeepingOriginals(const Settings& settings, const RunOptions& options, RunMode mode,
                                 int keepLimit, Progress& progress, ByteSink* shown,
                                 ReportListener* listener) {
  if (mode == RunMode::kDryRun) {
    return ScanControlFile(settings, options, mode, progress, nullptr, shown, listener);
  }
  KeptOriginals keeping(settings, keepLimit, LocalDateTimeStamp());
  ScanOutcome outcome;
  try {
    outcome = ScanControlFile(settings, options, mode, progress, &keeping, shown, listener);
  } catch (...) {
    // The first end is the one told.
    try {
      // Removes this run's folder only if no report was replaced; otherwise it stays for an undo.
      keeping.Finish(true);
    } catch (...) {
    }
    throw;
  }
  keeping.Finish(false);
  const bool rewroteSomething = std::any_of(
      outcome.results.begin(), outcome.results.end(),
      [](const ReportResult& result) { return result.outcome == ReportOutcome::kRebuilt; });
  outcome.keptRunLines = keeping.Lines();
  if (rewroteSomething) {
    // This run's own folder counts: with a limit of 7 and seven older complete runs, the oldest is
    // up for removal.
    const std::vector<std::string> pruned = keeping.Prune();
    outcome.keptRunLines.insert(outcome.keptRunLines.end(), pruned.begin(), pruned.end());
  }
  return outcome;
}

}  // namespace vantrel
