// What a scan returned, as one line per selected report, so that a test
// compares every result with one table and a failure prints them readably.
#pragma once

#include <string>
#include <vector>

#include "report/report_result.h"

namespace vantrel::testing {

// "00012.MSG record 1 message 12: rebuilt, lines 0 0 0 0 0 1", or
// "... : already rebuilt", or "... : left unchanged (no conference table)".
inline std::string Describe(const ReportResult& result) {
  std::string text = result.messageFile + " record " + std::to_string(result.recordIndex) +
                     " message " + std::to_string(result.messageNumber) + ": ";
  switch (result.outcome) {
    case ReportOutcome::kRebuilt:
      text += "rebuilt, lines";
      for (int count : result.lineCounts) text += " " + std::to_string(count);
      break;
    case ReportOutcome::kAlreadyRebuilt:
      text += "already rebuilt";
      break;
    case ReportOutcome::kLeftUnchanged:
      text += "left unchanged (" + result.reason + ")";
      break;
  }
  return text;
}

inline std::vector<std::string> Describe(const std::vector<ReportResult>& results) {
  std::vector<std::string> lines;
  for (const ReportResult& result : results) lines.push_back(Describe(result));
  return lines;
}

}  // namespace vantrel::testing
