// Tests of the tables a run builds at its first selected report: the echo
// list first when echo names are shown, then the routing table (built once
// per run: control_scan_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/progress.h"
#include "host/run_options.h"
#include "host/settings.h"
#include "report/report_tables.h"
#include "tests/testing/fixtures.h"
#include "tests/testing/recorded_progress.h"

namespace vantrel {
namespace {

using testing::Dos;
using testing::EndOf;
using testing::RecordedProgress;
using testing::ScopedEnv;
using testing::TempTree;

// The progress texts are compared whole and in order, so they must match what BuildTables()
// reports to the letter.
constexpr char kLoadingEchoList[] = "Loading ECHOLIST.BBS into memory";
constexpr char kReadingDates[] = "Reading echomail dates into memory";

// The settings hold DOS paths; the two drive variables map C: to the root of the temporary tree
// and M: to its mail directory. There is no ECHOLIST.BBS at the start, and the routing file yields
// one entry.
class BuildTablesTest : public ::testing::Test {
 protected:
  BuildTablesTest() {
    settings.gtPath = "C:\\GT";
    settings.routingFileName = "ROUTING.BBS";
    settings.echoListPath = "C:\\GT\\ECHOLIST.BBS";
    settings.mailDrive = "M";
    options.showEchoNames = false;
    tree.Write("GT/ROUTING.BBS", Dos("ROUTING INSTRUCTIONS\nx EABCDEF y 1/1\n"));
    tree.MakeDirectory("mail/MAILIN");
  }

  TempTree tree;
  // Stands after tree because its initializer uses it; members are destroyed in reverse, so the
  // variables are released before the tree.
  ScopedEnv driveC{"VANTREL_DRIVE_C", tree.root()};
  ScopedEnv driveM{"VANTREL_DRIVE_M", tree.Path("mail")};
  Settings settings;
  RunOptions options;
  RecordedProgress progress;
};

TEST_F(BuildTablesTest, EchoListIsLoadedFirstWhenNamesAreShown) {
  options.showEchoNames = true;
  // EndOf() gives back the end that BuildTables() asks for, or nothing when it returns normally.
  std::optional<ProgramEnd> end = EndOf([&] { BuildTables(settings, options, progress); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->kind, EndKind::kMessage);
  EXPECT_EQ(end->exitCode, 1);
  EXPECT_EQ(end->line, "EchoList not found in GTPATH, PROGRAM HALTING");
  // The routing file is not read before the echo list is there.
  EXPECT_EQ(progress.statuses, std::vector<std::string>{kLoadingEchoList});

  // Cleared so that the second run's statuses stand alone. The same settings now succeed because
  // the file has been written.
  progress.statuses.clear();
  tree.Write("GT/ECHOLIST.BBS", Dos("EABCDEF  one\n"));
  const ReportTables tables = BuildTables(settings, options, progress);
  ASSERT_TRUE(tables.echoList.has_value());
  ASSERT_NE(tables.echoList->Find("EABCDEF"), nullptr);
  EXPECT_EQ(tables.echoList->Find("EABCDEF")->description.str(), "one");
  EXPECT_EQ(tables.routeTable.entries.size(), 1u);
  EXPECT_EQ(progress.statuses, (std::vector<std::string>{kLoadingEchoList, kReadingDates}));
}

TEST_F(BuildTablesTest, EchoListIsLeftAloneWhenNamesAreNotShown) {
  std::optional<ReportTables> tables;
  // The result leaves the lambda through the optional. No ECHOLIST.BBS exists in this test, so an
  // attempt to load it would end the run as in the test above.
  ASSERT_EQ(EndOf([&] { tables = BuildTables(settings, options, progress); }), std::nullopt);
  EXPECT_FALSE(tables->echoList.has_value());
  EXPECT_EQ(tables->routeTable.entries.size(), 1u);
  EXPECT_EQ(progress.statuses, std::vector<std::string>{kReadingDates});
}

}  // namespace
}  // namespace vantrel
