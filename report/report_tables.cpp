// The tables of a run's reports (see report_tables.h).
#include "report/report_tables.h"

namespace vantrel {

// Loads the tables that reports are classified against, then indexes them together.
ReportTables BuildTables(const Settings& settings, const RunOptions& options, Progress& progress) {
  ReportTables tables;
  if (options.showEchoNames) {
    progress.Status("Loading ECHOLIST.BBS into memory");
    tables.echoList = LoadEchoList(settings);
  }
  tables.routeTable = ReadRouteTable(settings, progress);
  // Must come last, as it is built from both tables; null means no echo list was loaded.
  tables.bothTables =
      IndexBothTables(tables.echoList ? &*tables.echoList : nullptr, tables.routeTable);
  return tables;
}

}  // namespace vantrel
