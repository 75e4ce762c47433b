// The working state of one run of the report rewriter. The driver owns one
// ReportJob for the whole run and hands it to every step; the steps pass
// everything else through the work files in the current directory.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/run_options.h"
#include "host/settings.h"
#include "echodata/echo_list.h"
#include "echodata/route_table.h"
#include "host/control_record.h"
#include "platform/record_file.h"
#include "platform/run_lock.h"

namespace vantrel {

enum class Category { kFromYou, kToYou, kAvailable, kSponsored, kDead, kNotArrived };
inline constexpr int kCategoryCount = 6;

// What becomes of the report in hand, decided while it is staged.
enum class ReportOutcome {
  kRebuild,         // the normal road
  kLeaveUnchanged,  // no conference table or no own section: message and record stay
  kAlreadyRebuilt,  // the table is already in the rebuilt layout: only the record is rewritten
};

struct ReportJob {
  ReportJob(const Settings& settings, const RunOptions& options)
      : settings(settings), options(options) {}

  const Settings& settings;
  const RunOptions& options;

  // Control scan.
  std::optional<RecordFile> controlFile;
  std::optional<RunLock> runLock;  // held while the control file is open
  ControlRecord controlRecord;
  std::int32_t controlTotal = 0;
  std::int32_t controlIndex = 0;
  std::string reportSubject;

  // Echo reference data, built once per run.
  EchoList echoList;
  std::int32_t routedEchoCount = 0;
  RouteTable routeTable;
  bool routeTableBuilt = false;

  // Staging.
  std::int32_t fileNumber = 0;
  std::string fileNumberText;
  std::int32_t sectionNumber = 0;
  ReportOutcome outcome = ReportOutcome::kRebuild;

  // Classification.
  std::array<bool, kCategoryCount> categoryHasLines{};
  std::string linkAddress;
  std::string routeSource;
  std::string routeStamp;
  std::int16_t oldDays = 0;

  // Lines for standard error once the screen is given back.
  std::vector<std::string> closingLines;
};

}  // namespace vantrel
