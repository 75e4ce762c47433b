// The settings of a run as every report uses them, checked once, at the
// first selected report, after its tables are built (so after the echo
// list's halt and the MAILIN ends), in this order: the host version and the
// day limit OD. Each failure is a FatalError before anything is written.
// Today's date (platform/process/clock.h) is tested at start-up
// (app/driver.cpp), so a night with nothing to rewrite fails the same way.
#pragma once

#include <cstdint>

#include "host/run_options.h"
#include "host/settings.h"

namespace vantrel {

// A dry run writes nothing anywhere (MESSAGE.CTL is only read, under a
// shared lock) and shows each report that would be rewritten instead.
enum class RunMode { kNormal, kDryRun };

struct RunSetup {
  const Settings& settings;
  RunOptions options;
  RunMode mode = RunMode::kNormal;
  std::int16_t dayLimit = 0;     // OD
  std::uint16_t todayStamp = 0;  // today in days since 1 January 1987
};

RunSetup CheckRunSetup(const Settings& settings, const RunOptions& options, RunMode mode);

}  // namespace vantrel
