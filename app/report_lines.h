// What a run says of each report as soon as it is done: its -v line on
// standard output, written and flushed at once so that a stop leaves the
// lines of the work done (held instead while the status screen is up, for
// after it is given back), and its line in the log.
#pragma once

#include <string>
#include <vector>

#include "app/run_log.h"
#include "report/report_result.h"

namespace vantrel {

class ReportLines : public ReportListener {
 public:
  // `verbose`: -v; `held`: the status screen is up.
  ReportLines(bool verbose, bool dryRun, bool held, RunLog& log)
      : verbose_(verbose), dryRun_(dryRun), held_(held), log_(log) {}

  void ReportDone(const ReportResult& result) override;
  // The -v lines held so far, for the closing lines.
  std::vector<std::string> TakeHeld() { return std::move(heldLines_); }

 private:
  bool verbose_;
  bool dryRun_;
  bool held_;
  RunLog& log_;
  std::vector<std::string> heldLines_;
};

}  // namespace vantrel
