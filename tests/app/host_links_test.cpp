// Links in the host's tree, as a user who can write it plants them: a host
// file is read only where it stays inside the mapped drives, and a name
// that cannot be followed (a loop, a path too long) stops the run with its
// reason.
#include <gtest/gtest.h>
#include <limits.h>

#include <string>

#include "tests/app/hostile_host.h"
#include "tests/testing/windows_skips.h"

namespace vantrel::hostile {
namespace {

constexpr const char* kSecret = "ROOT ONLY SECRET\r\n";

struct RunWithToday {
  testing::ScopedEnv today{"VANTREL_TODAY", std::nullopt};
  testing::ScopedEnv back{"VANTREL_YEARS_BACK", std::nullopt};
};

TEST(HostLinks, AHostFileLinkedOutsideTheDrivesStopsTheRunUnread) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  const struct {
    const char* file;    // in C:\GT
    const char* target;  // of the link put in its place
  } cases[] = {
      {"VANTREL.TXT", "ABSOLUTE"},
      {"ECHOLIST.BBS", "ABSOLUTE"},
      {"GT.CNF", "ABSOLUTE"},
      {"GTMDIR.BBS", "ABSOLUTE"},
      {"SCHEDULE.BBS", "ABSOLUTE"},
      {"VANTREL.CNF", "ABSOLUTE"},
      {"ROUTING.BBS", "ABSOLUTE"},
      {"VANTREL.TXT", "../../outside/SECRET"},
      {"ECHOLIST.BBS", "HOP/../../../outside/SECRET"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " -> " + c.target);
    TempTree tree;
    WriteHost(tree);
    tree.Write("outside/SECRET", kSecret);
    tree.Write("c/GT/HOP/.keep", "");
    fs::remove(tree.Path(std::string("c/GT/") + c.file));
    const std::string target =
        std::string(c.target) == "ABSOLUTE" ? tree.Path("outside/SECRET") : c.target;
    fs::create_symlink(target, tree.Path(std::string("c/GT/") + c.file));
    const Snapshot before = Take(tree);
    RunWithToday env;
    const RunResult run = RunOn(tree, kGtPath);
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.error, std::string("Runtime error 5: cannot open C:\\GT\\") + c.file +
                             " (link points outside the host's drives)\n");
    EXPECT_EQ(run.output.find("SECRET"), std::string::npos);
    EXPECT_EQ(Take(tree), before);
  }
}

TEST(HostLinks, ALinkThatStaysInsideTheDrivesIsFollowed) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  TempTree sound;
  WriteHost(sound);
  {
    RunWithToday env;
    ASSERT_EQ(RunOn(sound, kGtPath).exitCode, 0);
  }
  const std::string rewritten = sound.Read("c/MSGS/GTMSGS/00001.MSG");
  const struct {
    const char* how;
    const char* target;  // "" for the absolute path of M:\LISTS\ECHOLIST.BBS
  } cases[] = {
      {"another drive, by its path", ""},
      {"another drive, relative", "../../m/LISTS/ECHOLIST.BBS"},
      {"the same drive, through a second link", "../LISTS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TempTree tree;
    WriteHost(tree);
    const std::string list = tree.Read("c/GT/ECHOLIST.BBS");
    tree.Write("m/LISTS/ECHOLIST.BBS", list);
    fs::remove(tree.Path("c/GT/ECHOLIST.BBS"));
    if (std::string(c.target) == "../LISTS") {
      fs::create_symlink("../m/LISTS", tree.Path("c/LISTS"));
      fs::create_symlink("../LISTS/ECHOLIST.BBS", tree.Path("c/GT/ECHOLIST.BBS"));
    } else {
      const std::string target = *c.target ? c.target : tree.Path("m/LISTS/ECHOLIST.BBS");
      fs::create_symlink(target, tree.Path("c/GT/ECHOLIST.BBS"));
    }
    RunWithToday env;
    const RunResult run = RunOn(tree, kGtPath);
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(tree.Read("c/MSGS/GTMSGS/00001.MSG"), rewritten);
  }
}

// A control file behind a loop of links is no missing control file: the
// run says why, rather than that there are no messages.
TEST(HostLinks, AControlFileBehindALoopOfLinksStopsWithTheReason) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  TempTree tree;
  WriteHost(tree);
  tree.Write("c/GT/GTMDIR.BBS", Dos("1 ~C:\\LOOP\n"));
  tree.Write("c/LOOP/.keep", "");
  fs::create_symlink("MESSAGE.CTL", tree.Path("c/LOOP/MESSAGE.CTL"));
  RunWithToday env;
  const RunResult run = RunOn(tree, kGtPath);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.error,
            "Runtime error 3: cannot open C:\\LOOP\\MESSAGE.CTL (Too many levels of symbolic "
            "links)\n");
}

// Names past PATH_MAX: a message base whose files lie beyond it is worked
// on through its directories, opened one by one; a drive whose own
// directory lies beyond it stops the run with the reason, never as a
// missing control file or a drive that is no directory.
TEST(HostLinks, ANameBeyondPathMaxIsReachedOrStopsWithTheReason) {
  VANTREL_SKIP_ON_WINDOWS("Windows names past MAX_PATH take another form");
  const struct {
    const char* what;
    std::size_t driveLength;  // of VANTREL_DRIVE_D, padded with "/."
    int exitCode;
    const char* error;
  } cases[] = {
      {"the message base beyond it", PATH_MAX - 6, 0, ""},
      {"the drive beyond it", PATH_MAX + 2, 3,
       "Runtime error 3: cannot open D:\\MSGS\\MESSAGE.CTL (File name too long)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    WriteHost(tree);
    tree.Write("c/GT/GTMDIR.BBS", Dos("1 ~D:\\MSGS\n"));
    std::string drive = tree.Path("c");
    while (drive.size() < c.driveLength) drive += "/.";
    testing::ScopedEnv d("VANTREL_DRIVE_D", drive);
    RunWithToday env;
    const RunResult run = RunOn(tree, kGtPath);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.error, c.error);
    EXPECT_EQ(tree.Read("c/MSGS/GTMSGS/00001.MSG") != Dos(kReport), c.exitCode == 0);
  }
}

}  // namespace
}  // namespace vantrel::hostile
