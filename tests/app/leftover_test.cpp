// What a stopped run leaves under a message file's temporary name may hold
// the host's last write (the old version swapped out): the next run moves
// it into its own folder under VANTREL.OLD and says so, never deletes it.
// There it is a file Vantrel wrote: an undo gives the run back and leaves
// it in place, pruning removes it with its run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/fault_injection.h"
#include "tests/app/hostile_host.h"
#include "tests/testing/windows_skips.h"

namespace vantrel::hostile {
namespace {

using testing::ScopedEnv;

const std::string kLeftover = "the host's last write\r\n";

// A run on the sound GT15 host with a leftover under the temporary name of
// 00001.MSG; its folder's name.
std::string RunWithLeftover(const TempTree& tree) {
  tree.Write("c/MSGS/GTMSGS/.vantrel-00001.MSG.new", kLeftover);
  ScopedEnv today("VANTREL_TODAY", std::nullopt);
  ScopedEnv back("VANTREL_YEARS_BACK", std::nullopt);
  const RunResult run = RunOn(tree, kGtPath);
  EXPECT_EQ(run.exitCode, 0) << run.error;
  const std::vector<std::string> runs = KeptRuns(tree);
  EXPECT_EQ(runs.size(), 1u);
  if (runs.empty()) return "";
  EXPECT_EQ(run.error,
            "Moved .vantrel-00001.MSG.new, left by an earlier run, to "
            "C:\\MSGS\\VANTREL.OLD\\" +
                runs[0] + "\\00001.MSG.leftover\n");
  return runs[0];
}

TEST(Leftover, UnderTheTemporaryNameIsMovedIntoTheNextRunsFolder) {
  TempTree tree;
  WriteHost(tree);
  const std::string folder = "c/MSGS/VANTREL.OLD/" + RunWithLeftover(tree);
  EXPECT_EQ(tree.Read(folder + "/00001.MSG.leftover"), kLeftover);
  EXPECT_EQ(tree.Names("c/MSGS/GTMSGS"), (std::vector<std::string>{"00001.MSG", "00002.MSG"}));
}

// The move goes into the run's folder as it was opened: that folder swapped
// for a link just before (to a directory elsewhere) changes nothing.
TEST(Leftover, IsMovedIntoTheFolderHeldNotByItsName) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  TempTree tree;
  WriteHost(tree);
  tree.MakeDirectory("c/ELSEWHERE");
  SetFileOperationHookForTesting([&](std::string_view operation, const std::string& path) {
    if (operation != "rename" || !path.ends_with(".leftover")) return;
    const fs::path folder = fs::path(path).parent_path();
    fs::rename(folder, tree.Path("c/MOVED"));
    fs::create_symlink(tree.Path("c/ELSEWHERE"), folder);
  });
  tree.Write("c/MSGS/GTMSGS/.vantrel-00001.MSG.new", kLeftover);
  ScopedEnv today("VANTREL_TODAY", std::nullopt);
  ScopedEnv back("VANTREL_YEARS_BACK", std::nullopt);
  const RunResult run = RunOn(tree, kGtPath);
  SetFileOperationHookForTesting({});
  EXPECT_EQ(run.exitCode, 0) << run.error;
  EXPECT_EQ(tree.Read("c/MOVED/00001.MSG.leftover"), kLeftover);
  EXPECT_EQ(tree.Names("c/ELSEWHERE"), std::vector<std::string>{});
}

TEST(Leftover, IsLeftInPlaceByAnUndoThatGivesTheRunBack) {
  TempTree tree;
  WriteHost(tree);
  const Snapshot before = MessageBase(Take(tree));
  const std::string run = RunWithLeftover(tree);
  const RunResult undo = RunOn(tree, kGtPath, {"--undo"});
  EXPECT_EQ(undo.exitCode, 0) << undo.error;
  EXPECT_EQ(undo.error, "");
  EXPECT_EQ(MessageBase(Take(tree)), before);
  EXPECT_EQ(KeptRuns(tree), std::vector<std::string>{run});
  EXPECT_EQ(tree.Names("c/MSGS/VANTREL.OLD/" + run),
            std::vector<std::string>{"00001.MSG.leftover"});
  EXPECT_EQ(tree.Read("c/MSGS/VANTREL.OLD/" + run + "/00001.MSG.leftover"), kLeftover);
  // The folder left with the leftover alone is passed over, and kept.
  const RunResult again = RunOn(tree, kGtPath, {"--undo"});
  EXPECT_EQ(again.error, "Nothing to undo\n");
  EXPECT_EQ(KeptRuns(tree), std::vector<std::string>{run});
}

TEST(Leftover, IsRemovedWithItsRunByPruning) {
  TempTree tree;
  WriteHost(tree);
  const std::string control = tree.Read("c/MSGS/MESSAGE.CTL");
  const std::string message = tree.Read("c/MSGS/GTMSGS/00001.MSG");
  const std::string first = RunWithLeftover(tree);
  // The same report once more, so that a second run rewrites it.
  tree.Write("c/MSGS/MESSAGE.CTL", control);
  tree.Write("c/MSGS/GTMSGS/00001.MSG", message);
  ScopedEnv keep("VANTREL_KEEP", "1");
  ScopedEnv today("VANTREL_TODAY", std::nullopt);
  ScopedEnv back("VANTREL_YEARS_BACK", std::nullopt);
  const RunResult second = RunOn(tree, kGtPath);
  EXPECT_EQ(second.exitCode, 0) << second.error;
  EXPECT_EQ(second.error, "");
  const std::vector<std::string> runs = KeptRuns(tree);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NE(runs[0], first);
}

}  // namespace
}  // namespace vantrel::hostile
