// `vantrel --check` in whole in-process runs: what it says of a sound host
// (every line, exactly; the host's bytes readable), the warnings and errors
// of hosts that a run would get wrong or end on, and that it writes
// nothing, keeps no log and takes only the shared lock.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process/program_end.h"
#include "tests/app/hostile_host.h"
#include "tests/testing/windows_skips.h"

namespace vantrel::hostile {
namespace {

using namespace std::literals;
using testing::ScopedEnv;

// What --check says of the sound host of hostile_host.h, with {c} and {m}
// standing for the tree's drive directories.
constexpr std::string_view kSoundHostLines = R"(GTPATH           C:\GT (environment)
Drive C:         {c} (environment)
Drive M:         {m} (environment)
VANTREL.CNF      C:\GT\VANTREL.CNF = {c}/GT/VANTREL.CNF, 36 bytes
SCHEDULE.BBS     C:\GT\SCHEDULE.BBS = {c}/GT/SCHEDULE.BBS, 18 bytes
GT.CNF           C:\GT\GT.CNF = {c}/GT/GT.CNF, 10 bytes
GTMDIR.BBS       C:\GT\GTMDIR.BBS = {c}/GT/GTMDIR.BBS, 12 bytes
ECHOLIST.BBS     C:\GT\ECHOLIST.BBS = {c}/GT/ECHOLIST.BBS, 30 bytes
Routing file     C:\GT\ROUTING.BBS = {c}/GT/ROUTING.BBS, 107 bytes
VANTREL.TXT      C:\GT\VANTREL.TXT = {c}/GT/VANTREL.TXT, missing
MESSAGE.CTL      C:\MSGS\MESSAGE.CTL = {c}/MSGS/MESSAGE.CTL, 256 bytes
GTMSGS           C:\MSGS\GTMSGS = {c}/MSGS/GTMSGS, a directory
VANTREL.OLD      C:\MSGS\VANTREL.OLD = {c}/MSGS/VANTREL.OLD, missing
MAILIN           M:\MAILIN = {m}/MAILIN, a directory
VANTREL.CNF MD   "M"
VANTREL.CNF RF   "ROUTING.BBS"
VANTREL.CNF OD   "14"
VANTREL.CNF VE   "15"
Own address      123/045
Today            1995-03-15, stamp 2995, from the system's date
MAILIN arrivals  oldest 1995-03-10 (stamp 2990), newest 1995-03-14 (stamp 2994)
Reports waiting  1
0 errors, 0 warnings: a run would work
)";

// Puts the tree's real drive directories in place of {c} and {m}, because those paths are known
// only once the tree exists. With drive C at /tmp/x/c, "{c}/GT/GT.CNF" becomes
// "/tmp/x/c/GT/GT.CNF".
std::string SoundHostLines(const TempTree& tree) {
  std::string text(kSoundHostLines);
  for (const auto& [marker, path] : {std::pair{"{c}"s, tree.Path("c")}, {"{m}"s, tree.Path("m")}}) {
    // The search starts again from the front after each replacement, since a marker stands on
    // several lines. Each pass removes one marker, so the loop ends as long as the path put in
    // does not contain the marker itself.
    for (std::size_t at; (at = text.find(marker)) != std::string::npos;) {
      text.replace(at, marker.size(), path);
    }
  }
  return text;
}

// Two snapshots of the whole tree, before and after, show that nothing was written. VANTREL_LOG
// points into that same tree, so a log file would turn up as a difference as well.
TEST(Check, SaysWhatARunWouldFindAndWritesNothingNorLogs) {
  TempTree tree;
  WriteHost(tree);
  const Snapshot before = Take(tree);
  ScopedEnv log("VANTREL_LOG", tree.Path("vantrel.log"));
  // Declared outside the block because the result is examined after the reader's lock has been let
  // go.
  RunResult run{};
  {
    // A dry run beside it holds the shared lock too (let go before the
    // snapshot: on Windows the lock is VANTREL.LCK, which no one may read).
    HeldLock reader(tree.Path("c/MSGS/MESSAGE.CTL"), RunLockMode::kShared);
    run = RunOn(tree, kGtPath, {"--check"});
  }
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, SoundHostLines(tree));
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(Take(tree), before);
}

// The exclusive lock shuts out the shared one, whereas the two shared locks in the test above go
// together. The refusal arrives on standard error, unlike the findings of a check, which the other
// tests read from run.output.
TEST(Check, EndsLikeARunWhenAnotherRunHoldsTheLock) {
  TempTree tree;
  WriteHost(tree);
  HeldLock writer(tree.Path("c/MSGS/MESSAGE.CTL"), RunLockMode::kExclusive);
  const RunResult run = RunOn(tree, kGtPath, {"--check"});
  EXPECT_EQ(run.exitCode, kTryLaterExitCode);
  EXPECT_EQ(run.error, "Error: MESSAGE.CTL is in use by another Vantrel run\n");
}

// Each case spoils one thing in a sound host and compares the findings together with the closing
// count. Today is stamp 2995 here, so F2996NSO.ESP lies one day ahead and earns a warning with
// exit code 0, while F2997NSO.ESP lies two days ahead and is an error with exit code 1.
TEST(Check, WarnsOfWhatARunWouldGetWrongAndNamesWhatWouldEndIt) {
  using Change = void (*)(const TempTree&);
  const struct {
    const char* name;
    Change change;
    int exitCode;
    std::vector<std::string> lines;  // the warnings and errors, then the count
  } cases[] = {
      {"an arrival dated tomorrow",
       [](const TempTree& t) { t.Write("m/MAILIN/F2996NSO.ESP", ""); },
       0,
       {"Warning: MAILIN holds arrivals dated after today (newest 1995-03-16)",
        "0 errors, 1 warning: a run would work"}},
      {"an arrival two days ahead",
       [](const TempTree& t) { t.Write("m/MAILIN/F2997NSO.ESP", ""); },
       1,
       {"Error: MAILIN holds arrivals dated after today (newest 1995-03-17): check "
        "VANTREL_YEARS_BACK or VANTREL_TODAY",
        "1 error, 0 warnings: a run would end with an error"}},
      {"the newest arrival older than OD",
       [](const TempTree& t) {
         // The newest arrival of the sound host has stamp 2994, so it is 2995 - 2994 = 1 day old.
         // That passes under the sound host's OD of 14 but exceeds 0.
         t.Write("c/GT/VANTREL.CNF", Dos("OD=0\nRF=ROUTING.BBS\nMD=M\nVE=15\n"));
       },
       0,
       {"Warning: the newest arrival, 1995-03-14, is 1 day old, more than OD's 0: check "
        "VANTREL_YEARS_BACK or VANTREL_TODAY",
        "0 errors, 1 warning: a run would work"}},
      {"a routing line with a tab",
       [](const TempTree& t) {
         t.Write("c/GT/ROUTING.BBS", Dos("ROUTING INSTRUCTIONS\n x\tEFROMYO y 001/002\nEND\n"));
       },
       0,
       {"Warning: C:\\GT\\ROUTING.BBS line 2 holds a tab: words are parted by blanks only",
        "0 errors, 1 warning: a run would work"}},
      {"a waiting report's message file missing",
       [](const TempTree& t) { t.Write("c/MSGS/MESSAGE.CTL", ReportRecord(1) + ReportRecord(7)); },
       1,
       {"Error: The message file 00007.MSG does not exist!",
        "1 error, 0 warnings: a run would end with an error"}},
      {"an unknown host version",
       [](const TempTree& t) {
         t.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=ROUTING.BBS\nMD=M\nVE=17\n"));
       },
       1,
       {"Error: Unknown host version in VANTREL.CNF, please run \"Vantrel setup\"",
        "1 error, 0 warnings: a run would end with an error"}},
      // testing::kRealDrives: an unmapped letter is the real drive on Windows.
      {"an unmapped mail drive",
       [](const TempTree& t) {
         t.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=ROUTING.BBS\nMD=Q\nVE=15\n"));
       },
       1,
       {"Error: Drive Q: is not mapped: set VANTREL_DRIVE_Q",
        "1 error, 0 warnings: a run would end with an error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The skip is decided from the expected text, so a case that relies on an unmapped drive must
    // keep "is not mapped" in its first line. Calling front() also requires that no case has an
    // empty list.
    if (testing::kOnWindows && c.lines.front().find("is not mapped") != std::string::npos) continue;
    TempTree tree;
    WriteHost(tree);
    c.change(tree);
    const RunResult run = RunOn(tree, kGtPath, {"--check"});
    EXPECT_EQ(run.exitCode, c.exitCode);
    std::vector<std::string> lines;
    // Walks the output by its newlines; text after the last newline would not be gathered, so the
    // count line must end with one.
    for (std::size_t start = 0, end; (end = run.output.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string line = run.output.substr(start, end - start);
      // The lines about paths and settings change with the spoiled file and are left out. What
      // remains keeps its order, so an additional or misplaced warning fails the case just as a
      // missing one does.
      if (line.starts_with("Warning: ") || line.starts_with("Error: ") ||
          line.find(": a run would") != std::string::npos) {
        lines.push_back(line);
      }
    }
    EXPECT_EQ(lines, c.lines) << run.output;
  }
}

// The mail drive is Q, which only the mount line in dosbox.conf provides, and that file is reached
// only through vantrel.conf. Exit code 0 therefore already shows that the chain was followed; the
// two lines then show that each origin is named.
TEST(Check, NamesTheSettingsFileLineOrTheDosBoxMountASettingCameFrom) {
  TempTree tree;
  WriteHost(tree);
  tree.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=ROUTING.BBS\nMD=Q\nVE=15\n"));
  tree.Write("dosbox.conf",
             "[sdl]\nfullscreen=false\n[autoexec]\nmount q " + tree.Path("m") + "\n");
  tree.Write("vantrel.conf",
             "# the date and the drives\nVANTREL_TODAY=1995-03-15\n"
             "VANTREL_DOSBOX_CONF=" +
                 tree.Path("dosbox.conf") + "\n");
  ScopedEnv config("VANTREL_CONFIG", tree.Path("vantrel.conf"));
  const RunResult run = RunOn(tree, kGtPath, {"--check"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  for (const std::string& line :
       {"Drive Q:         " + tree.Path("m") + " (DOSBox mount, " + tree.Path("dosbox.conf") +
            " line 4)\n",
        "Today            1995-03-15, stamp 2995, from VANTREL_TODAY=1995-03-15 (" +
            tree.Path("vantrel.conf") + " line 2)\n"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
  }
}

TEST(Check, ShowsTheHostsBytesReadable) {
  TempTree tree;
  WriteHost(tree);
  // Byte 1 is a control character and must appear as the four characters \x01. Byte 0x81 is the
  // letter u with diaeresis in code page 437 and must come out as that letter in UTF-8.
  tree.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=R\x01\x81TING.BBS\nMD=M\nVE=15\n"));
  const RunResult run = RunOn(tree, kGtPath, {"--check"}, kYear, ReaderCharset::kUtf8);
  EXPECT_NE(run.output.find("\nVANTREL.CNF RF   \"R\\x01\u00fcTING.BBS\"\n"), std::string::npos)
      << run.output;
}

// Without GTPATH no drive or file can be looked up, so the report shrinks to the empty setting,
// the date and the error. The date still appears because it does not depend on GTPATH.
TEST(Check, WithoutGtPathSaysSoAndEndsWithOne) {
  TempTree tree;
  WriteHost(tree);
  const RunResult run = RunOn(tree, "", {"--check"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output,
            "GTPATH           \"\" (environment)\n"
            "Today            1995-03-15, stamp 2995, from the system's date\n"
            "Error: Please define GTPATH and re-run Vantrel\n"
            "1 error, 0 warnings: a run would end with an error\n");
}

}  // namespace
}  // namespace vantrel::hostile
