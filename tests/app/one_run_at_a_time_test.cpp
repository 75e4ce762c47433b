// One run at a time on a message base, whole in-process runs: every
// command that cannot take the lock ends with the same line and exit code
// 75, before it writes anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process/program_end.h"
#include "tests/app/hostile_host.h"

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

    HeldLock other(tree.Path("c/MSGS/MESSAGE.CTL"), c.other);
    const RunResult run = RunOn(tree, kGtPath, c.arguments);
    EXPECT_EQ(run.exitCode, kTryLaterExitCode);
    EXPECT_EQ(run.error, "Error: MESSAGE.CTL is in use by another Vantrel run\n");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(Take(tree), before);
  }
}

}  // namespace
}  // namespace vantrel::hostile
