// One run at a time on a message base, whole in-process runs: every
// command that cannot take the lock ends with the same line and exit code
// 75, before it writes anything; where the file system keeps no locks a run
// goes on and says so.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/fault_injection.h"
#include "platform/process/program_end.h"
#include "tests/app/hostile_host.h"
#include "tests/testing/windows_skips.h"

namespace vantrel::hostile {
namespace {

TEST(OneRunAtATime, EveryCommandThatCannotLockEndsWithTheSameLineAndExit75) {
  struct Case {
    std::vector<std::string> arguments;
    RunLockMode other;
  };
  const Case cases[] = {
      {{}, RunLockMode::kExclusive},
      {{}, RunLockMode::kShared},
      {{"-n"}, RunLockMode::kExclusive},
      {{"-v"}, RunLockMode::kShared},
      {{"--undo"}, RunLockMode::kExclusive},
      {{"--undo", "-v"}, RunLockMode::kShared},
      {{"--undo", "-n"}, RunLockMode::kExclusive},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const std::string& word : c.arguments) words += word + " ";
    SCOPED_TRACE(words +
                 (c.other == RunLockMode::kExclusive ? "beside a run" : "beside a dry run"));
    TempTree tree;
    WriteHost(tree);
    // A kept run, so that an undo would have something to give back.
    ASSERT_EQ(RunOn(tree, kGtPath).exitCode, 0);
    tree.Write("c/MSGS/MESSAGE.CTL", tree.Read("c/MSGS/MESSAGE.CTL") + ReportRecord(2));
    const Snapshot before = Take(tree);

    RunResult run{};
    {
      // Let go before the snapshot: on Windows the lock is VANTREL.LCK,
      // which no one may read while it is held.
      HeldLock other(tree.Path("c/MSGS/MESSAGE.CTL"), c.other);
      run = RunOn(tree, kGtPath, c.arguments);
    }
    EXPECT_EQ(run.exitCode, kTryLaterExitCode);
    EXPECT_EQ(run.error, "Error: MESSAGE.CTL is in use by another Vantrel run\n");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(Take(tree), before);
  }
}

// A run on a file system that keeps no locks: the lock fails with ENOLCK.
RunResult RunWithoutLocks(const TempTree& tree, std::vector<std::string> arguments) {
  SetFileOperationHookForTesting([](std::string_view operation, const std::string&) {
    if (operation == "lock") FailFileOperationForTesting(FileOperationCount() + 1, ENOLCK);
  });
  RunResult run = RunOn(tree, kGtPath, std::move(arguments));
  SetFileOperationHookForTesting(nullptr);
  FailFileOperationForTesting(0);
  return run;
}

TEST(OneRunAtATime, WithoutLocksARunGoesOnAndSaysRunsAreNotKeptApart) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoFlock);
  for (const char* option : {"-v", "-n"}) {
    SCOPED_TRACE(option);
    TempTree tree;
    WriteHost(tree);
    const RunResult run = RunWithoutLocks(tree, {option});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.error, "MESSAGE.CTL cannot be locked here: runs are not kept apart\n");
    EXPECT_NE(run.output, "");
  }
}

TEST(OneRunAtATime, WithoutLocksARunLeavesTheTemporaryFileOfAnotherRunAlone) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoFlock);
  TempTree tree;
  WriteHost(tree);
  // Another run, also without a lock, is writing its new 00001.MSG.
  tree.Write("c/MSGS/GTMSGS/.vantrel-00001.MSG.new", "the other run's text");
  const RunResult run = RunWithoutLocks(tree, {});
  EXPECT_EQ(run.exitCode, 0) << run.error;
  EXPECT_EQ(tree.Read("c/MSGS/GTMSGS/.vantrel-00001.MSG.new"), "the other run's text");
  EXPECT_NE(tree.Read("c/MSGS/GTMSGS/00001.MSG"), Dos(kReport));
  EXPECT_EQ(tree.Names("c/MSGS/GTMSGS"),
            (std::vector<std::string>{".vantrel-00001.MSG.new", "00001.MSG", "00002.MSG"}));
}

TEST(OneRunAtATime, ALockedRunAfterOneWithoutKeepsTheOneTemporaryNamePerFile) {
  TempTree tree;
  WriteHost(tree);
  ASSERT_EQ(RunWithoutLocks(tree, {}).exitCode, 0);
  // A run killed while writing left its temporary file behind.
  tree.Write("c/MSGS/MESSAGE.CTL", tree.Read("c/MSGS/MESSAGE.CTL") + ReportRecord(2));
  tree.Write("c/MSGS/GTMSGS/00002.MSG", Dos(kReport));
  tree.Write("c/MSGS/GTMSGS/.vantrel-00002.MSG.new", "left by a killed run");
  const RunResult run = RunOn(tree, kGtPath);
  EXPECT_EQ(run.exitCode, 0) << run.error;
  EXPECT_EQ(tree.Names("c/MSGS/GTMSGS"), (std::vector<std::string>{"00001.MSG", "00002.MSG"}));
}

}  // namespace
}  // namespace vantrel::hostile
