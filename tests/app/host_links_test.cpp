// Links in the host's tree, as a user who can write it plants them: a host
// file is read only where it stays inside the mapped drives, two message
// names of one file end as each did alone, and a name that cannot be
// followed (a loop, a path too long) stops the run with its reason.
#include <gtest/gtest.h>
#include <limits.h>

#include <string>

#include "tests/app/hostile_host.h"
#include "tests/testing/windows_skips.h"

namespace vantrel::hostile {
namespace {

using namespace std::literals;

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

// Two names of one message file whose reports meet in one batch: two links
// to one file inside the message base rebuild it once, the second report
// finding it rebuilt, as when each report went in place alone; two hard
// links are each replaced on their own.
TEST(HostLinks, TwoNamesOfOneMessageFileInOneBatchEachEndAsAlone) {
  const std::string counts =
      ", for 001/002: 1 received, 1 sent, 1 available, 1 sponsored, 0 not seen, 0 never "
      "arrived\n";
  const struct {
    const char* how;
    bool gt16;
    bool hardLinks;
    int second;  // the message whose file is the second name
    std::string verbose;
  } cases[] = {
      {"GT15, two links", false, false, 3,
       "Rewrote 00001.MSG, message 1"s + counts +
           "Marked 00003.MSG, message 3 (already rebuilt)\n"},
      {"GT16, two links", true, false, 11,
       "Rewrote 00001.MES, message 1"s + counts +
           "Marked 00002.MES, message 11 (already rebuilt)\n"},
      {"GT15, two hard links", false, true, 3,
       "Rewrote 00001.MSG, message 1"s + counts + "Rewrote 00003.MSG, message 3" + counts},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // testing::kNoSymbolicLinks
    if (testing::kOnWindows && !c.hardLinks) continue;
    const std::string first = c.gt16 ? "00001.MES" : "00001.MSG";
    const std::string second = c.gt16 ? "00002.MES" : "00003.MSG";
    // The host with message 1 in `file`, and what a run makes of it alone.
    auto write = [&](const TempTree& tree, const std::string& file) {
      WriteHost(tree);
      fs::remove(tree.Path("c/MSGS/GTMSGS/00001.MSG"));
      if (!c.gt16) {
        tree.Write(file, Dos(kReport));
        return;
      }
      tree.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=ROUTING.BBS\nMD=M\nVE=16\n"));
      fs::remove(tree.Path("c/MSGS/GTMSGS/00002.MSG"));
      tree.Write(file, Dos(std::string("\x18SOM0 first\n") + kReport + "\x18SOM1\nPlain\n"));
    };
    TempTree alone;
    write(alone, "c/MSGS/GTMSGS/" + first);
    RunWithToday env;
    ASSERT_EQ(RunOn(alone, kGtPath).exitCode, 0);
    const std::string rewritten = alone.Read("c/MSGS/GTMSGS/" + first);

    TempTree tree;
    const std::string base = tree.Path("c/MSGS/GTMSGS/");
    if (c.hardLinks) {
      write(tree, "c/MSGS/GTMSGS/" + first);
      fs::create_hard_link(base + first, base + second);
    } else {
      write(tree, "c/MSGS/KEEP/REPORT");
      fs::create_symlink("../KEEP/REPORT", base + first);
      fs::create_symlink("../KEEP/REPORT", base + second);
    }
    tree.Write("c/MSGS/MESSAGE.CTL", ReportRecord(1) + ReportRecord(c.second));
    const RunResult run = RunOn(tree, kGtPath, {"-v"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.output, c.verbose + "2 reports rewritten, 0 left unchanged; today 1995-03-15\n");
    EXPECT_EQ(tree.Read("c/MSGS/MESSAGE.CTL"),
              Record(1, "NETMAIL SYSTEM", "ECHOMAIL REPORT (NT)") +
                  Record(c.second, "NETMAIL SYSTEM", "ECHOMAIL REPORT (NT)"));
    EXPECT_EQ(tree.Read("c/MSGS/GTMSGS/" + first), rewritten);
    EXPECT_EQ(tree.Read("c/MSGS/GTMSGS/" + second), rewritten);
    EXPECT_EQ(fs::is_symlink(base + second), !c.hardLinks);
    EXPECT_EQ(fs::equivalent(base + first, base + second), !c.hardLinks);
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
