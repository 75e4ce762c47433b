// Whole runs of `vantrel --undo` after normal runs: every file and record
// back byte for byte (GT15, and GT16 with two reports in one file), a
// report changed after the run left with its line, the keep limit, a dry
// run keeping nothing, the usage error; a VANTREL.OLD planted as a link
// refused before the first replace, and a run that stopped before its first
// replace leaving nothing to undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files/fault_injection.h"
#include "platform/process/program_end.h"
#include "tests/app/hostile_host.h"
#include "tests/testing/windows_skips.h"

namespace vantrel::hostile {
namespace {

using testing::ScopedEnv;

// The sound GT16 host: messages 1 and 3 are reports in sections 0 and 2 of
// 00001.MES, message 2 between them is a plain one.
void WriteGt16Host(const TempTree& tree) {
  WriteHost(tree);
  fs::remove(tree.Path("c/MSGS/GTMSGS/00001.MSG"));
  fs::remove(tree.Path("c/MSGS/GTMSGS/00002.MSG"));
  tree.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=ROUTING.BBS\nMD=M\nVE=16\n"));
  tree.Write("c/MSGS/MESSAGE.CTL", ReportRecord(1) + PlainRecord(2) +
                                       Record(3, "NETMAIL SYSTEM", "123/045 - ECHOMAIL REPORT"));
  tree.Write("c/MSGS/GTMSGS/00001.MES", Dos(std::string("\x18SOM0 first\n") + kReport +
                                            "\x18SOM1\nPlain message\n\x18SOM2\n" + kReport) +
                                            "no line end");
}

// The GT15 host whose message file is a link to a file elsewhere in the
// message base: the link's target is rewritten and given back.
void WriteLinkedHost(const TempTree& tree) {
  WriteHost(tree);
  tree.Write("c/MSGS/STORE/REPORT.MSG", tree.Read("c/MSGS/GTMSGS/00001.MSG"));
  fs::remove(tree.Path("c/MSGS/GTMSGS/00001.MSG"));
  fs::create_symlink("../STORE/REPORT.MSG", tree.Path("c/MSGS/GTMSGS/00001.MSG"));
}

TEST(UndoRun, GivesBackEveryFileAndRecordByteForByte) {
  struct Case {
    const char* name;
    void (*write)(const TempTree&);
    const char* verbose;
  };
  const Case cases[] = {
      {"GT15", WriteHost, "Undid 00001.MSG, message 1\n1 report undone, 0 not undone\n"},
      {"GT15, a linked message file", WriteLinkedHost,
       "Undid 00001.MSG, message 1\n1 report undone, 0 not undone\n"},
      {"GT16, two reports in one file", WriteGt16Host,
       "Undid 00001.MES, message 3\nUndid 00001.MES, message 1\n2 reports undone, 0 not undone\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // testing::kNoSymbolicLinks: no linked message file on Windows.
    if (testing::kOnWindows && c.write == WriteLinkedHost) continue;
    TempTree tree;
    c.write(tree);
    const Snapshot before = Take(tree);
    const RunResult run = RunOn(tree, kGtPath);
    ASSERT_EQ(run.exitCode, 0) << run.error;
    ASSERT_NE(WithoutKeptRuns(Take(tree)), before);
    ASSERT_EQ(KeptRuns(tree).size(), 1u);

    const RunResult undo = RunOn(tree, kGtPath, {"--undo", "--verbose"});
    EXPECT_EQ(undo.exitCode, 0) << undo.error;
    EXPECT_EQ(undo.output, c.verbose);
    EXPECT_EQ(undo.error, "");
    EXPECT_EQ(WithoutKeptRuns(Take(tree)), before);
    EXPECT_TRUE(KeptRuns(tree).empty());

    const RunResult again = RunOn(tree, kGtPath, {"--undo"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.output, "");
    EXPECT_EQ(again.error, "Nothing to undo\n");
  }
}

TEST(UndoRun, LeavesAFileChangedAfterTheRunWithItsLine) {
  TempTree tree;
  WriteHost(tree);
  ASSERT_EQ(RunOn(tree, kGtPath).exitCode, 0);
  const std::string changed = tree.Read("c/MSGS/GTMSGS/00001.MSG") + "A line the host added\r\n";
  tree.Write("c/MSGS/GTMSGS/00001.MSG", changed);
  const std::string control = tree.Read("c/MSGS/MESSAGE.CTL");

  const RunResult undo = RunOn(tree, kGtPath, {"--undo", "--verbose"});
  EXPECT_EQ(undo.exitCode, 1);
  EXPECT_EQ(undo.error, "Not undone: 00001.MSG, message 1 (changed since)\n");
  EXPECT_EQ(undo.output, "0 reports undone, 1 not undone\n");
  EXPECT_EQ(tree.Read("c/MSGS/GTMSGS/00001.MSG"), changed);
  EXPECT_EQ(tree.Read("c/MSGS/MESSAGE.CTL"), control);
  const std::vector<std::string> runs = KeptRuns(tree);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].ends_with(".partial")) << runs[0];
  EXPECT_EQ(RunOn(tree, kGtPath, {"--undo"}).error,
            "Nothing more to undo in " + runs[0] + "\nNothing to undo\n");
  EXPECT_EQ(KeptRuns(tree), runs);
}

TEST(UndoRun, KeepsTheNewestRunsUpToTheLimit) {
  TempTree tree;
  WriteHost(tree);
  ScopedEnv keep("VANTREL_KEEP", "2");
  // Four runs, each with one new report to rewrite.
  std::string control = tree.Read("c/MSGS/MESSAGE.CTL");
  for (int run = 0; run < 4; ++run) {
    const int number = 10 + run;
    control += ReportRecord(number);
    tree.Write("c/MSGS/MESSAGE.CTL", control);
    tree.Write("c/MSGS/GTMSGS/000" + std::to_string(number) + ".MSG", Dos(kReport));
    ASSERT_EQ(RunOn(tree, kGtPath).exitCode, 0);
    control = tree.Read("c/MSGS/MESSAGE.CTL");
  }
  const std::vector<std::string> runs = KeptRuns(tree);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0].starts_with("000003-")) << runs[0];
  EXPECT_TRUE(runs[1].starts_with("000004-")) << runs[1];
  // A run that rewrites nothing makes no folder and removes none.
  ScopedEnv keepOne("VANTREL_KEEP", "1");
  ASSERT_EQ(RunOn(tree, kGtPath).exitCode, 0);
  EXPECT_EQ(KeptRuns(tree), runs);
}

TEST(UndoRun, KeepLimitZeroAndTheDryRunKeepNothing) {
  struct Case {
    const char* keep;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {{"0", {}}, {"7", {"-n"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("VANTREL_KEEP=") + c.keep + (c.arguments.empty() ? "" : " -n"));
    TempTree tree;
    WriteHost(tree);
    ScopedEnv keep("VANTREL_KEEP", c.keep);
    ASSERT_EQ(RunOn(tree, kGtPath, c.arguments).exitCode, 0);
    EXPECT_FALSE(tree.Exists("c/MSGS/VANTREL.OLD"));
    EXPECT_EQ(RunOn(tree, kGtPath, {"--undo"}).error, "Nothing to undo\n");
  }
}

TEST(UndoRun, BadKeepLimitEndsAtStartUpAndWritesNothing) {
  TempTree tree;
  WriteHost(tree);
  const Snapshot before = Take(tree);
  ScopedEnv keep("VANTREL_KEEP", "1000");
  const RunResult run = RunOn(tree, kGtPath);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.error, "Error: VANTREL_KEEP must be a number from 0 to 999\n");
  EXPECT_EQ(Take(tree), before);
}

TEST(UndoRun, WithSetupIsAUsageError) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--undo", "SETUP"}, std::vector<std::string>{"setup", "--undo"}}) {
    TempTree tree;
    WriteHost(tree);
    const Snapshot before = Take(tree);
    const RunResult run = RunOn(tree, kGtPath, arguments);
    EXPECT_EQ(run.exitCode, 64) << arguments[0] << ' ' << arguments[1];
    EXPECT_NE(run.error, "") << arguments[0] << ' ' << arguments[1];
    EXPECT_EQ(Take(tree), before) << arguments[0] << ' ' << arguments[1];
  }
}

TEST(UndoRun, AVantrelOldThatIsALinkEndsTheRunBeforeItsFirstReplace) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  TempTree tree;
  WriteHost(tree);
  tree.MakeDirectory("ELSEWHERE");
  const Snapshot before = Take(tree);
  fs::create_symlink(tree.Path("ELSEWHERE"), tree.Path("c/MSGS/VANTREL.OLD"));
  const RunResult run = RunOn(tree, kGtPath);
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_EQ(run.error, "Runtime error 5: cannot open C:\\MSGS\\VANTREL.OLD (a link)\n");
  fs::remove(tree.Path("c/MSGS/VANTREL.OLD"));
  EXPECT_EQ(Take(tree), before);
}

TEST(UndoRun, ARunStoppedBeforeItsFirstReplaceLeavesTheRunBeforeToUndo) {
  // The second run's new reports: one, or two of one batch, both kept for
  // undo before the first rename.
  const std::vector<std::vector<int>> cases = {{10}, {10, 11}};
  for (const std::vector<int>& reports : cases) {
    SCOPED_TRACE(std::to_string(reports.size()) + " new reports");
    TempTree tree;
    WriteHost(tree);
    const Snapshot before = Take(tree);
    ASSERT_EQ(RunOn(tree, kGtPath).exitCode, 0);
    // A second run with new reports, stopped at the rename of the first.
    std::string added;
    for (const int number : reports) {
      added += ReportRecord(number);
      tree.Write("c/MSGS/GTMSGS/000" + std::to_string(number) + ".MSG", Dos(kReport));
    }
    tree.Write("c/MSGS/MESSAGE.CTL", tree.Read("c/MSGS/MESSAGE.CTL") + added);
    const std::string message = tree.Path("c/MSGS/GTMSGS/00010.MSG");
    SetFileOperationHookForTesting([&](std::string_view operation, const std::string& path) {
      if (operation == "rename" && path == message) {
        RuntimeErrorStop(kDiskWriteError, "cannot replace", "C:\\MSGS\\GTMSGS\\00010.MSG");
      }
    });
    const RunResult stopped = RunOn(tree, kGtPath);
    SetFileOperationHookForTesting({});
    ASSERT_EQ(stopped.exitCode, 101) << stopped.error;
    EXPECT_EQ(tree.Read("c/MSGS/GTMSGS/00010.MSG"), Dos(kReport));
    ASSERT_EQ(KeptRuns(tree).size(), 1u);

    const RunResult undo = RunOn(tree, kGtPath, {"--undo", "--verbose"});
    EXPECT_EQ(undo.exitCode, 0) << undo.error;
    EXPECT_EQ(undo.output, "Undid 00001.MSG, message 1\n1 report undone, 0 not undone\n");
    // The first run undone; the stopped run's reports still as the host wrote them.
    Snapshot now = WithoutKeptRuns(Take(tree));
    EXPECT_EQ(now["c/MSGS/MESSAGE.CTL"].bytes, before.at("c/MSGS/MESSAGE.CTL").bytes + added);
    now.erase("c/MSGS/MESSAGE.CTL");
    for (const int number : reports) {
      const std::string name = "c/MSGS/GTMSGS/000" + std::to_string(number) + ".MSG";
      EXPECT_EQ(now[name].bytes, Dos(kReport)) << name;
      now.erase(name);
    }
    Snapshot expected = before;
    expected.erase("c/MSGS/MESSAGE.CTL");
    EXPECT_EQ(now, expected);
    EXPECT_TRUE(KeptRuns(tree).empty());
  }
}

}  // namespace
}  // namespace vantrel::hostile
