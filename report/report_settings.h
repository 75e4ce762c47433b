// The settings that only a report depends on, tested once per run at the
// first selected report, after its tables are built (so after the echo
// list's halt and the MAILIN ends), in this order: the host version,
// today's date (platform/process/clock.h) and the day limit OD. Each failure is a
// FatalError before anything is written.
#pragma once

#include "report/run_context.h"

namespace vantrel {

void CheckReportSettings(RunContext& run);

}  // namespace vantrel
