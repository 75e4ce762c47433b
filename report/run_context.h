// What every report of a run shares: the settings and switches, where the
// progress goes, and the echo list and routing table, built at the first
// selected report and kept for the rest of the run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "echodata/echo_list.h"
#include "echodata/route_table.h"
#include "host/progress.h"
#include "host/run_options.h"
#include "host/settings.h"
#include "platform/files/line_stream.h"
#include "report/classification.h"
#include "report/report_keeper.h"

namespace vantrel {

struct RunContext {
  RunContext(const Settings& runSettings, const RunOptions& runOptions, Progress& runProgress)
      : settings(runSettings), options(runOptions), progress(runProgress) {}

  const Settings& settings;
  const RunOptions& options;
  Progress& progress;
  // Set for a dry run: nothing is written anywhere (MESSAGE.CTL is only
  // read, under a shared lock) and each report that would be rewritten
  // shows here, as it is done, what it would be written as.
  ByteSink* dryRunOutput = nullptr;

  // Where each replaced message file's old bytes are kept for undo, just
  // before the replacement; null keeps nothing (a run that writes nothing).
  ReportKeeper* keeping = nullptr;

  // Built by the first selected report (report_pass.h, BuildTables).
  bool tablesBuilt = false;
  // The settings that only a report uses, tested once, at the first one.
  bool reportSettingsChecked = false;
  // Bytes after MESSAGE.CTL's last whole record, left as they are.
  std::uint64_t partialRecordBytes = 0;
  std::optional<EchoList> echoList;  // only when echo names are shown
  RouteTable routeTable;
};

// What became of one selected report (in a dry run: what would have).
enum class ReportOutcome {
  kRebuilt,         // message rewritten, record marked
  kAlreadyRebuilt,  // rewritten by an earlier run that stopped: only the record marked
  kLeftUnchanged,   // no conference table or no own section: message and record stay
};

struct ReportResult {
  ReportOutcome outcome = ReportOutcome::kRebuilt;
  std::int64_t recordIndex = 0;      // in MESSAGE.CTL, counted from 0
  std::uint16_t messageNumber = 0;   // from the control record
  std::string messageFile;           // the message file's own name, e.g. "00012.MSG"
  std::string linkAddress;           // from the report's header; "" when none
  std::array<int, kCategoryCount> lineCounts{};  // conference lines per section
  std::string reason;                // why it was left unchanged
};

}  // namespace vantrel
