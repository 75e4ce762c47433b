// The closing lines of -v for each outcome of a report, in both moods, and
// the totals with their singular.
#include "app/run_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

ReportResult Result(ReportOutcome outcome, const char* file, int number, const char* link) {
  ReportResult result;
  result.outcome = outcome;
  result.messageFile = file;
  result.messageNumber = static_cast<std::uint16_t>(number);
  result.linkAddress = link;
  result.lineCounts = {4, 3, 2, 1, 0, 12};
  return result;
}

TEST(SummaryLines, OneLineForEachReportDoneThenTheTotals) {
  const ReportResult rebuilt = Result(ReportOutcome::kRebuilt, "00001.MES", 6, "123/456");
  const ReportResult noLink = Result(ReportOutcome::kRebuilt, "00012.MSG", 12, "");
  const ReportResult marked = Result(ReportOutcome::kAlreadyRebuilt, "00002.MES", 11, "1/2");
  const ReportResult unchanged = Result(ReportOutcome::kLeftUnchanged, "00003.MES", 21, "");
  const std::string counts =
      "4 received, 3 sent, 2 available, 1 sponsored, 0 not seen, 12 never arrived";
  const struct {
    std::vector<ReportResult> results;
    bool dryRun;
    std::vector<std::string> lines;
  } cases[] = {
      {{}, false, {"0 reports rewritten, 0 left unchanged"}},
      {{}, true, {"0 reports would be rewritten, 0 left unchanged"}},
      {{rebuilt},
       false,
       {"Rewrote 00001.MES, message 6, for 123/456: " + counts,
        "1 report rewritten, 0 left unchanged"}},
      {{rebuilt},
       true,
       {"Would rewrite 00001.MES, message 6, for 123/456: " + counts,
        "1 report would be rewritten, 0 left unchanged"}},
      {{noLink, unchanged},
       false,
       {"Rewrote 00012.MSG, message 12, for (no link): " + counts,
        "1 report rewritten, 1 left unchanged"}},
      {{marked, unchanged, rebuilt, unchanged},
       false,
       {"Marked 00002.MES, message 11 (already rebuilt)",
        "Rewrote 00001.MES, message 6, for 123/456: " + counts,
        "2 reports rewritten, 2 left unchanged"}},
      {{marked},
       true,
       {"Would mark 00002.MES, message 11 (already rebuilt)",
        "1 report would be rewritten, 0 left unchanged"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.results.size() << " results, dry run " << c.dryRun);
    EXPECT_EQ(SummaryLines(c.results, c.dryRun), c.lines);
  }
}

}  // namespace
}  // namespace vantrel
