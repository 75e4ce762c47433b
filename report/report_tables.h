// The tables every report of a run is classified against: the echo list
// (only when echo names are shown) and the routing table with each echo's
// last arrival; beside them the buffers every report's pass reuses. The
// scan builds them once, at the first selected report.
#pragma once

#include <optional>

#include "echodata/echo_list.h"
#include "echodata/route_table.h"
#include "host/progress.h"
#include "host/run_options.h"
#include "host/settings.h"
#include "report/classification.h"
#include "report/header_text.h"
#include "support/line_buffer.h"

namespace vantrel {

// What each report's pass fills anew, kept for the run so that its memory
// is taken once: the conference table's lines and the six sections; and
// VANTREL.TXT, read once for the run.
struct ReportBuffers {
  LineBuffer tableLines;
  Sections sections;
  HeaderText headerText;
};

struct ReportTables {
  std::optional<EchoList> echoList;  // only when echo names are shown
  RouteTable routeTable;
  TagIndex bothTables;  // IndexBothTables of the two
  ReportBuffers buffers;
};

// The echo list first (its halt comes before the routing file is read),
// then the routing table, each step reported to `progress`.
ReportTables BuildTables(const Settings& settings, const RunOptions& options, Progress& progress);

}  // namespace vantrel
