// The directories a walk may reach while a run keeps its directories: the
// drives and the host root as they stand at each walk, though the run reads
// them once.
#include "platform/files/directory_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/process/environment.h"
#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

namespace ops = file_operations;
using testing::TempTree;

void MapDriveD(const TempTree& tree) {
  SetSettingsBelowEnvironment({{"VANTREL_DRIVE_D", {tree.Path("D"), "test settings"}}});
}

struct RootChangeCase {
  const char* what;
  std::function<void(const TempTree&)> before;  // before the run's first walk
  std::function<void(const TempTree&)> change;  // between its two walks
  bool followedFirst;
  bool followedThen;
};

// C:\LINK.TXT leads to D's file: followed only while D's directory is one
// the walk may reach.
TEST(MappedRoots, AWalkInARunSeesTheDrivesAndHostRootAsTheyAreNow) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  const RootChangeCase cases[] = {
      {"a drive the settings map after the first walk", [](const TempTree&) {}, MapDriveD, false,
       true},
      {"a drive the settings no longer map", MapDriveD,
       [](const TempTree&) { SetSettingsBelowEnvironment({}); }, true, false},
      {"the host root set after the first walk", [](const TempTree&) {},
       [](const TempTree& t) { ops::SetHostRoot(t.Path("D")); }, false, true},
  };
  for (const RootChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    testing::ScopedEnv driveC{"VANTREL_DRIVE_C", tree.Path("C")};
    testing::ScopedEnv driveD{"VANTREL_DRIVE_D", std::nullopt};
    tree.Write("D/FILE.TXT", "d\r\n");
    tree.MakeDirectory("C");
    std::filesystem::create_symlink("../D/FILE.TXT", tree.Path("C/LINK.TXT"));
    {
      ops::DirectoriesOpenedOnce run;
      c.before(tree);
      EXPECT_EQ(ops::WalkTo(tree.Path("C/LINK.TXT"), ops::MappedRoots(), true).ok(),
                c.followedFirst);
      c.change(tree);
      EXPECT_EQ(ops::WalkTo(tree.Path("C/LINK.TXT"), ops::MappedRoots(), true).ok(),
                c.followedThen);
    }
    SetSettingsBelowEnvironment({});
  }
}

}  // namespace
}  // namespace vantrel
