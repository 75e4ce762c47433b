// The message control scan: walks MESSAGE.CTL record by record, picks the
// echomail report messages not processed yet, rewrites each (report_pass.h)
// and marks its control record with " (NT)" (host/control_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/progress.h"
#include "host/run_options.h"
#include "host/settings.h"
#include "platform/files/line_stream.h"
#include "report/report_keeper.h"
#include "report/report_result.h"
#include "report/run_setup.h"

namespace vantrel {

// What a scan gives: each selected report, and the bytes after the last
// whole record of MESSAGE.CTL, left as they are.
struct ScanOutcome {
  std::vector<ReportResult> results;
  std::uint64_t partialRecordBytes = 0;
  // Lines for standard error at the end from the keeping of the originals
  // (undo/kept_scan.h).
  std::vector<std::string> keptRunLines;
};

// Reads every record of messageBase + "\MESSAGE.CTL" and rewrites the
// report of each selected one, in file order (report_pass.h: `progress`,
// `keeping` and `shown` are handed on to each pass), telling `listener` of
// each as soon as it is done (its record marked). At the first selected
// report the tables are built, then the settings checked. Ends the run when
// there is no MESSAGE.CTL.
ScanOutcome ScanControlFile(const Settings& settings, const RunOptions& options, RunMode mode,
                            Progress& progress, ReportKeeper* keeping, ByteSink* shown,
                            ReportListener* listener = nullptr);

}  // namespace vantrel
