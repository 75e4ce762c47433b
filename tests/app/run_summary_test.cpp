// The lines of -v for each outcome of a report, in both moods, the totals
// with their singular and the day counted as today.
#include "app/run_summary.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

// Makes a report with fixed line counts. The six numbers all differ, so two counts printed in each
// other's place would change the expected text. The reason stays unset; a case that needs one sets
// it afterwards.
ReportResult Result(ReportOutcome outcome, const char* file, int number, const char* link) {
  ReportResult result;
  result.outcome = outcome;
  result.messageFile = file;
  result.messageNumber = static_cast<std::uint16_t>(number);
  result.linkAddress = link;
  result.lineCounts = {4, 3, 2, 1, 0, 12};
  return result;
}

TEST(RunSummary, EachReportInBothMoodsAndTheTotalsWithToday) {
  const ReportResult rebuilt = Result(ReportOutcome::kRebuilt, "00001.MES", 6, "123/456");
  // An empty link address must be printed as "(no link)", not leave a gap after "for".
  const ReportResult noLink = Result(ReportOutcome::kRebuilt, "00012.MSG", 12, "");
  const ReportResult marked = Result(ReportOutcome::kAlreadyRebuilt, "00002.MES", 11, "1/2");
  ReportResult unchanged = Result(ReportOutcome::kLeftUnchanged, "00003.MES", 21, "");
  unchanged.reason = "no section 0";
  const std::string counts =
      "4 received, 3 sent, 2 available, 1 sponsored, 0 not seen, 12 never arrived";
  const struct {
    std::vector<ReportResult> results;
    bool dryRun;
    // A report left unchanged has an empty string here, because ReportLine gives it no text; its
    // wording comes from LeftUnchangedLine, tested at the end. A marked report counts as rewritten
    // in the totals: one marked, one rebuilt and the same unchanged result given twice make "2
    // reports rewritten, 2 left unchanged". Only a count of 1 takes the singular, so none at all
    // reads "0 reports".
    std::vector<std::string> lines;  // each report's line, then the totals
  } cases[] = {
      {{}, false, {"0 reports rewritten, 0 left unchanged; today 2026-12-26"}},
      {{}, true, {"0 reports would be rewritten, 0 left unchanged; today 2026-12-26"}},
      {{rebuilt},
       false,
       {"Rewrote 00001.MES, message 6, for 123/456: " + counts,
        "1 report rewritten, 0 left unchanged; today 2026-12-26"}},
      {{rebuilt},
       true,
       {"Would rewrite 00001.MES, message 6, for 123/456: " + counts,
        "1 report would be rewritten, 0 left unchanged; today 2026-12-26"}},
      {{noLink, unchanged},
       false,
       {"Rewrote 00012.MSG, message 12, for (no link): " + counts, "",
        "1 report rewritten, 1 left unchanged; today 2026-12-26"}},
      {{marked, unchanged, rebuilt, unchanged},
       false,
       {"Marked 00002.MES, message 11 (already rebuilt)", "",
        "Rewrote 00001.MES, message 6, for 123/456: " + counts, "",
        "2 reports rewritten, 2 left unchanged; today 2026-12-26"}},
      {{marked},
       true,
       {"Would mark 00002.MES, message 11 (already rebuilt)",
        "1 report would be rewritten, 0 left unchanged; today 2026-12-26"}},
  };
  testing::FixedDate date(2026, 12, 26);
  // Both date settings are removed, or a value from the test's own environment could add a host
  // date to each totals line.
  testing::ScopedEnv noToday("VANTREL_TODAY", std::nullopt);
  testing::ScopedEnv noYearsBack("VANTREL_YEARS_BACK", std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.results.size() << " results, dry run " << c.dryRun);
    std::vector<std::string> lines;
    for (const ReportResult& result : c.results) lines.push_back(ReportLine(result, c.dryRun));
    // The totals are made from the whole list after the single lines, so one comparison covers the
    // texts, their order and the sums.
    lines.push_back(TotalsLine(c.results, c.dryRun));
    EXPECT_EQ(lines, c.lines);
  }
  EXPECT_EQ(LeftUnchangedLine(unchanged), "Left unchanged: 00003.MES, message 21 (no section 0)");
}

TEST(TodayText, NamesTheHostDateOnlyWhenAUsableDateSettingIsGiven) {
  testing::FixedDate date(2026, 12, 26);
  // Going 28 years back changes only the year: 2026-12-26 becomes 1998-12-26. With both settings
  // given, or "abc" for the years, there is no usable host date, and the text falls back to the
  // system's date alone without an error.
  const struct {
    std::optional<std::string> today;
    std::optional<std::string> yearsBack;
    const char* text;
  } cases[] = {
      {std::nullopt, std::nullopt, "today 2026-12-26"},
      {std::nullopt, "28", "today 2026-12-26, host date 1998-12-26"},
      {"1998-12-22", std::nullopt, "today 2026-12-26, host date 1998-12-22"},
      {"1998-12-22", "28", "today 2026-12-26"},
      {std::nullopt, "abc", "today 2026-12-26"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Made anew for each case, so a value set by one does not reach the next; nullopt means the
    // variable is not set at all.
    testing::ScopedEnv today("VANTREL_TODAY", c.today);
    testing::ScopedEnv yearsBack("VANTREL_YEARS_BACK", c.yearsBack);
    EXPECT_EQ(TodayText(), c.text);
  }
}

}  // namespace
}  // namespace vantrel
