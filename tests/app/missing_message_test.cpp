// Whole runs past a missing message file: the other reports are rewritten,
// the missing one is left for the next run, its line comes with the others
// and the run ends with its error and exit code 1; the kept runs are pruned
// as after any run that rewrote something.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/hostile_host.h"
#include "tests/testing/fixtures.h"

namespace vantrel::hostile {
namespace {

using namespace std::literals;

constexpr const char* kMissingSeven =
    "Left unchanged: 00007.MSG, message 7 (message file missing in C:\\MSGS\\GTMSGS)\n";
constexpr const char* kMissingNine =
    "Left unchanged: 00009.MSG, message 9 (message file missing in C:\\MSGS\\GTMSGS)\n";
constexpr const char* kCounts =
    "1 received, 1 sent, 1 available, 1 sponsored, 0 not seen, 0 never arrived";

// Whether record `index` of MESSAGE.CTL is marked as done.
bool Marked(const TempTree& tree, int index) {
  return tree.Read("c/MSGS/MESSAGE.CTL").substr(128 * index + 65, 21) == "ECHOMAIL REPORT (NT)\0"s;
}

TEST(MissingMessageFile, RunGoesOnAndEndsOnTheFirstMissingFileAfterItsLines) {
  TempTree tree;
  WriteHost(tree);
  tree.Write("c/MSGS/MESSAGE.CTL", ReportRecord(7) + ReportRecord(1) + ReportRecord(9));

  const RunResult run = RunOn(tree, kGtPath, {"-v"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.error, std::string(kMissingSeven) + kMissingNine +
                           "Error: The message file 00007.MSG does not exist!\n");
  EXPECT_EQ(run.output, "Rewrote 00001.MSG, message 1, for 001/002: "s + kCounts +
                            "\n1 report rewritten, 2 left unchanged; today 1995-03-15\n");
  EXPECT_FALSE(Marked(tree, 0));
  EXPECT_TRUE(Marked(tree, 1));
  EXPECT_FALSE(Marked(tree, 2));

  // The next night tries the missing ones again; one has come.
  tree.Write("c/MSGS/GTMSGS/00007.MSG", Dos(kReport));
  const RunResult next = RunOn(tree, kGtPath, {"-v"});
  EXPECT_EQ(next.exitCode, 1);
  EXPECT_EQ(next.error,
            std::string(kMissingNine) + "Error: The message file 00009.MSG does not exist!\n");
  EXPECT_EQ(next.output, "Rewrote 00007.MSG, message 7, for 001/002: "s + kCounts +
                             "\n1 report rewritten, 1 left unchanged; today 1995-03-15\n");
  EXPECT_TRUE(Marked(tree, 0));
  EXPECT_FALSE(Marked(tree, 2));
}

TEST(MissingMessageFile, DryRunGoesOnAlike) {
  TempTree tree;
  WriteHost(tree);
  tree.Write("c/MSGS/MESSAGE.CTL", ReportRecord(7) + ReportRecord(1));
  const Snapshot before = Take(tree);
  const RunResult run = RunOn(tree, kGtPath, {"-n"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.error,
            std::string(kMissingSeven) + "Error: The message file 00007.MSG does not exist!\n");
  EXPECT_TRUE(run.output.starts_with("==> 00001.MSG, message 1 <==\n")) << run.output;
  EXPECT_EQ(Take(tree), before);
}

TEST(MissingMessageFile, RunStillPrunesTheKeptRuns) {
  TempTree tree;
  WriteHost(tree);
  testing::ScopedEnv keep("VANTREL_KEEP", "1");
  ASSERT_EQ(RunOn(tree, kGtPath).exitCode, 0);
  tree.Write("c/MSGS/MESSAGE.CTL", ReportRecord(7) + ReportRecord(1));
  tree.Write("c/MSGS/GTMSGS/00001.MSG", Dos(kReport));
  ASSERT_EQ(RunOn(tree, kGtPath).exitCode, 1);
  EXPECT_EQ(tree.Names("c/MSGS/VANTREL.OLD").size(), 1u);
}

}  // namespace
}  // namespace vantrel::hostile
