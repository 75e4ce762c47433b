// What became of one selected report of a run (in a dry run: what would
// have): the scan returns one for each, and app/ tells them at the end.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "report/classification.h"

namespace vantrel {

enum class ReportOutcome {
  kRebuilt,         // message rewritten, record marked
  kAlreadyRebuilt,  // rewritten by an earlier run that stopped: only the record marked
  kLeftUnchanged,   // no conference table, no own section or no message file: both stay
};

struct ReportResult {
  ReportOutcome outcome = ReportOutcome::kRebuilt;
  std::int64_t recordIndex = 0;                  // in MESSAGE.CTL, counted from 0
  std::uint16_t messageNumber = 0;               // from the control record
  std::string messageFile;                       // the message file's own name, e.g. "00012.MSG"
  std::string linkAddress;                       // from the report's header; "" when none
  std::array<int, kCategoryCount> lineCounts{};  // conference lines per section
  std::string reason;                            // why it was left unchanged
  bool messageFileMissing = false;               // left unchanged as its file does not exist
};

// Told of each selected report as soon as it is done (in a normal run:
// its record marked), so that what it says outlives a stop.
class ReportListener {
 public:
  virtual ~ReportListener() = default;
  virtual void ReportDone(const ReportResult& result) = 0;
};

}  // namespace vantrel
