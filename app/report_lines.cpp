// Each report's lines as it is done (see report_lines.h).
#include "app/report_lines.h"

#include <ostream>

#include "app/run_summary.h"
#include "platform/process/shown_text.h"
#include "platform/screen/console.h"

namespace vantrel {

void ReportLines::ReportDone(const ReportResult& result) {
  const std::string line = ReportLine(result, dryRun_);
  log_.Write(line.empty() ? LeftUnchangedLine(result) : line);
  if (!verbose_ || line.empty()) return;
  if (held_) {
    heldLines_.push_back(line);
    return;
  }
  StandardOutput() << ShownLine(line) << '\n' << std::flush;
}

}  // namespace vantrel
