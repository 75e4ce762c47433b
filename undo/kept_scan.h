// A run's scan with the originals it replaces kept for an undo. The life
// cycle of one run's keeping, in this order:
//
//   KeptOriginals keeping(...)    before the scan; nothing made yet
//   ScanControlFile(..., &keeping, ...)
//     keeping.KeepAll(reports)    by each batch's commit, before its
//                                 renames: the journal lines and the kept
//                                 files on disk
//     keeping.LeftoverPlace(name) when a temporary name holds a leftover
//   keeping.Finish(stopped)       at any end of the scan, thrown or not
//   keeping.Prune()               only after a scan that rewrote something;
//                                 its lines go to ScanOutcome::keptRunLines,
//                                 after those of the leftovers moved in
//
// A dry run keeps nothing and runs the scan alone.
#pragma once

#include "host/progress.h"
#include "host/run_options.h"
#include "host/settings.h"
#include "platform/files/line_stream.h"
#include "report/control_scan.h"
#include "report/run_setup.h"

namespace vantrel {

// The scan of a run in `mode`, keeping up to `keepLimit` runs (a normal
// run) or nothing (a dry run, whose new texts go to `shown`); `listener`
// is told of each report as it is done.
ScanOutcome ScanKeepingOriginals(const Settings& settings, const RunOptions& options, RunMode mode,
                                 int keepLimit, Progress& progress, ByteSink* shown,
                                 ReportListener* listener = nullptr);

}  // namespace vantrel
