// The run folders under VANTREL.OLD: the keep limit, folder names, what a
// run keeps (a file replaced once per report, the journal's exact bytes),
// the limit 0 keeping nothing, and pruning that spares ".partial" folders
// and everything not ours.
#include "undo/kept_runs.h"

#include <gtest/gtest.h>

#include "platform/process/program_end.h"
#include "tests/testing/windows_skips.h"
#include "tests/undo/undo_host.h"

namespace vantrel {
namespace {

using testing::EndOf;
using testing::ScopedEnv;
using testing::UndoHost;

// An unset variable gives 7, while a variable set to nothing ends the run, so the two must stay
// apart. Only digits pass: a sign or a space on either side is refused. Leading zeros are fine,
// and "007" reads as 7.
TEST(KeepLimit, IsANumberFromZeroTo999) {
  struct Case {
    std::optional<std::string> value;
    std::optional<int> limit;  // nullopt: the run ends
  };
  const Case cases[] = {
      {std::nullopt, 7},
      {"0", 0},
      {"7", 7},
      {"999", 999},
      {"007", 7},
      {"", std::nullopt},
      {"1000", std::nullopt},
      {"-1", std::nullopt},
      {"+7", std::nullopt},
      {" 7", std::nullopt},
      {"7 ", std::nullopt},
      {"seven", std::nullopt},
  };
  for (const Case& c : cases) {
    ScopedEnv keep("VANTREL_KEEP", c.value);
    const std::string shown = c.value ? '"' + *c.value + '"' : "unset";
    // Starts outside 0 to 999, so a limit that was never assigned can't pass for a valid one, not
    // even for the row that expects 0.
    int limit = -1;
    // EndOf runs the lambda and hands back how the run ended, or nothing if the lambda returned.
    // That is how a fatal end can be checked without ending the test program.
    const auto end = EndOf([&] { limit = KeepLimitOfRun(); });
    if (c.limit) {
      EXPECT_FALSE(end) << "VANTREL_KEEP " << shown;
      EXPECT_EQ(limit, *c.limit) << "VANTREL_KEEP " << shown;
    } else {
      // ASSERT rather than EXPECT, because the next lines read through `end`.
      ASSERT_TRUE(end) << "VANTREL_KEEP " << shown;
      EXPECT_EQ(end->kind, EndKind::kFatal) << "VANTREL_KEEP " << shown;
      EXPECT_EQ(end->line, "VANTREL_KEEP must be a number from 0 to 999") << shown;
    }
  }
}

TEST(RunFolderName, IsASequenceThenTheDateAndTime) {
  struct Case {
    const char* name;
    bool isRun;
    std::uint64_t sequence;
    bool partial;
    // Defaults to false so that only the ".removed" row has to spell it out.
    bool removed = false;
  };
  // The sequence is exactly six digits: five or seven are refused, and 999999 is the highest. The
  // nineteen-digit row would still fit in 64 bits, so it is refused for its length and not for
  // overflowing. Of the suffixes shown, ".partial" and ".removed" are known and ".old" is not, and
  // a bare ".partial" has no run name before it.
  const Case cases[] = {
      {"000042-20261222-043000", true, 42, false},
      {"000042-20261222-043000.partial", true, 42, true},
      {"000042-20261222-043000.removed", true, 42, false, true},
      {"999999-20261222-043000", true, 999999, false},
      {"1000000-20261222-043000", false, 0, false},
      {"1234567890123456789-20261222-043000", false, 0, false},
      {"00042-20261222-043000", false, 0, false},
      {"000042-20261222-04300", false, 0, false},
      {"000042_20261222-043000", false, 0, false},
      {"00004x-20261222-043000", false, 0, false},
      {"000042-20261222-043000.old", false, 0, false},
      {".partial", false, 0, false},
      {"NOTES.TXT", false, 0, false},
  };
  for (const Case& c : cases) {
    const std::optional<RunFolder> folder = ParseRunFolderName(c.name);
    ASSERT_EQ(folder.has_value(), c.isRun) << c.name;
    // A name that is no run has no fields to compare; the zeros in those rows are fillers.
    if (!folder) continue;
    EXPECT_EQ(folder->sequence, c.sequence) << c.name;
    EXPECT_EQ(folder->partial, c.partial) << c.name;
    EXPECT_EQ(folder->removed, c.removed) << c.name;
  }
}

// With no folders the count starts at 1. A ".partial" folder holds its number like any other, so
// that two runs never share a sequence.
TEST(RunFolderName, NextIsOneAboveTheHighestPartialOnesIncluded) {
  EXPECT_EQ(NextRunFolderName({}, "20261222-043000"), "000001-20261222-043000");
  // Given out of order on purpose: 41 stands before 40, and NOTES.TXT is dropped. The result must
  // be sorted by sequence, which puts the ".partial" folder 41 last and makes the next name 42.
  const std::vector<RunFolder> folders =
      RunFoldersAmong({"000009-20261220-010000", "NOTES.TXT", "000041-20261221-010000.partial",
                       "000040-20261221-000000"});
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders.back().name, "000041-20261221-010000.partial");
  EXPECT_EQ(NextRunFolderName(folders, "20261222-043000"), "000042-20261222-043000");
}

// The number after 999999 would need seven digits, and ParseRunFolderName refuses such a name. The
// run therefore ends instead of making a folder that later runs wouldn't recognize. A ".partial"
// folder is enough to use up the last number.
TEST(RunFolderName, NoneIsGivenPast999999) {
  const std::vector<RunFolder> full = RunFoldersAmong({"999999-20261221-010000.partial"});
  const auto end = EndOf([&] { NextRunFolderName(full, "20261222-043000"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kFatal);
  EXPECT_EQ(end->line, "VANTREL.OLD is full: remove old runs");
}

TEST(KeptOriginals, KeepsEachReplacementsOldBytesAndItsJournalLine) {
  UndoHost host;
  // Takes number 41, so the run below must write to 42.
  host.tree.MakeDirectory("MSGS/VANTREL.OLD/000041-20261221-010000.partial");
  host.WriteControl(UndoHost::Record(1, "ECHOMAIL REPORT") +
                    UndoHost::Record(2, "123/045 - ECHOMAIL REPORT"));
  host.WriteMessage("00001.MES", "version 0\r\n");
  KeptOriginals keeping(host.settings, 7, "20261222-043000");
  // Both rewrites hit the same file through different records. The second one's old bytes are
  // therefore what the first one wrote, "version 1", and each gets a kept file of its own,
  // numbered 000001 and 000002 in the order of the rewrites.
  host.Rewrite(keeping, "00001.MES", 0, "version 1\r\n");
  host.Rewrite(keeping, "00001.MES", 1, "version 2\r\n");
  keeping.Finish(false);

  // Read only after Finish, under the plain name without ".partial".
  const std::string folder = "MSGS/VANTREL.OLD/000042-20261222-043000/";
  EXPECT_EQ(host.tree.Read(folder + "000001-00001.MES"), "version 0\r\n");
  EXPECT_EQ(host.tree.Read(folder + "000002-00001.MES"), "version 1\r\n");
  // The whole 31-byte field is journalled as it stood before the rewrite marked it. For the first
  // record that is 15 letters, a NUL and 15 bytes of Record's pattern, so the bytes behind the NUL
  // must survive too.
  const std::string subject1 = UndoHost::Record(1, "ECHOMAIL REPORT").substr(65, 31);
  const std::string subject2 = UndoHost::Record(2, "123/045 - ECHOMAIL REPORT").substr(65, 31);
  // The message number comes from the control record and the record index counts from 0, hence 1
  // and 0 here, 2 and 1 below. The new hash of this entry equals the old hash of the next, since
  // both reports live in one file.
  JournalledReport first{
      "00001.MES", 1, 0, "000001-00001.MES", HashOf("version 0\r\n"), HashOf("version 1\r\n"),
      subject1, std::nullopt};
  JournalledReport second{
      "00001.MES", 2, 1, "000002-00001.MES", HashOf("version 1\r\n"), HashOf("version 2\r\n"),
      subject2, std::nullopt};
  EXPECT_EQ(host.tree.Read(folder + "JOURNAL.TXT"),
            JournalHeader() + JournalLine(first) + JournalLine(second));
}

// The rewrite still goes through Keep, but with limit 0 not even the VANTREL.OLD directory may
// appear.
TEST(KeptOriginals, LimitZeroKeepsNothing) {
  UndoHost host;
  host.WriteControl(UndoHost::Record(1, "ECHOMAIL REPORT"));
  host.WriteMessage("00001.MES", "version 0\r\n");
  KeptOriginals keeping(host.settings, 0, "20261222-043000");
  host.Rewrite(keeping, "00001.MES", 0, "version 1\r\n");
  keeping.Finish(false);
  EXPECT_FALSE(host.tree.Exists("MSGS/VANTREL.OLD"));
}

// A kept run of one report as a run leaves it.
void WriteRun(const UndoHost& host, const std::string& run) {
  // The kept file written below holds the bytes behind the old hash and bears the name in the
  // entry. Pruning can then account for everything in the folder, and a test that wants otherwise
  // plants something extra.
  const JournalledReport entry{
      "00001.MES",          1, 0, "000001-00001.MES", HashOf("old\r\n"), HashOf("new\r\n"),
      std::string(31, '\0'), std::nullopt};
  host.tree.Write("MSGS/VANTREL.OLD/" + run + "/JOURNAL.TXT", JournalHeader() + JournalLine(entry));
  host.tree.Write("MSGS/VANTREL.OLD/" + run + "/000001-00001.MES", "old\r\n");
}

// The limit counts finished runs, the one just written included. With limit 2, runs 4 and 5 stay
// while 1 and 2 go; the ".partial" run 3 stays and takes no place in the count. With limit 0 the
// new run leaves no folder, yet Prune still removes the older finished ones.
TEST(KeptOriginals, PruningKeepsTheNewestRunsAndSparesWhatIsNotOurs) {
  struct Case {
    int limit;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {7,
       {"000001-20261219-000000", "000002-20261220-000000", "000003-20261220-000000.partial",
        "000004-20261221-000000", "000005-20261222-043000", "NOTES.TXT"}},
      {2,
       {"000003-20261220-000000.partial", "000004-20261221-000000", "000005-20261222-043000",
        "NOTES.TXT"}},
      {1, {"000003-20261220-000000.partial", "000005-20261222-043000", "NOTES.TXT"}},
      {0, {"000003-20261220-000000.partial", "NOTES.TXT"}},
  };
  for (const Case& c : cases) {
    UndoHost host;
    for (const char* run : {"000001-20261219-000000", "000002-20261220-000000",
                            "000003-20261220-000000.partial", "000004-20261221-000000"}) {
      WriteRun(host, run);
    }
    host.tree.Write("MSGS/VANTREL.OLD/NOTES.TXT", "the sysop's\r\n");
    host.WriteControl(UndoHost::Record(1, "ECHOMAIL REPORT"));
    host.WriteMessage("00001.MES", "version 0\r\n");
    // Four folders are there already, so this run becomes number 5, except with limit 0, where it
    // gets none.
    KeptOriginals keeping(host.settings, c.limit, "20261222-043000");
    host.Rewrite(keeping, "00001.MES", 0, "version 1\r\n");
    keeping.Finish(false);
    keeping.Prune();
    EXPECT_EQ(host.KeptRuns(), c.left) << "limit " << c.limit;
  }
}

// Limit 1 makes the older run due for removal in each case, and what was planted decides its fate.
// Unlisted files with names a run could have written get the folder renamed ".partial", with a
// line saying so. A directory or a file of another name leaves the folder as it was, without a
// line.
TEST(KeptOriginals, PruningRemovesNothingItDidNotWrite) {
  struct Case {
    const char* planted;
    // A plain function pointer takes only lambdas without captures, which is why the paths below
    // are written out instead of using `oldest`.
    void (*plant)(const UndoHost&);
    std::vector<std::string> left;  // of VANTREL.OLD
    std::vector<std::string> lines;
  };
  const std::string oldest = "000001-20261219-000000";
  const Case cases[] = {
      {"a kept file its journal does not list",
       [](const UndoHost& h) {
         h.tree.Write("MSGS/VANTREL.OLD/000001-20261219-000000/000002-00002.MES", "x\r\n");
       },
       {oldest + ".partial", "000002-20261222-043000"},
       {"Kept run 000001-20261219-000000 holds files its journal does not list: renamed "
        "000001-20261219-000000.partial"}},
      {"a journal that lists nothing",
       [](const UndoHost& h) {
         // With the journal emptied, the run's own kept file 000001-00001.MES becomes the unlisted
         // one.
         h.tree.Write("MSGS/VANTREL.OLD/000001-20261219-000000/JOURNAL.TXT", "");
       },
       {oldest + ".partial", "000002-20261222-043000"},
       {"Kept run 000001-20261219-000000 holds files its journal does not list: renamed "
        "000001-20261219-000000.partial"}},
      {"a directory",
       [](const UndoHost& h) {
         h.tree.MakeDirectory("MSGS/VANTREL.OLD/000001-20261219-000000/SUB");
       },
       {oldest, "000002-20261222-043000"},
       {}},
      {"a file of another name",
       [](const UndoHost& h) {
         h.tree.Write("MSGS/VANTREL.OLD/000001-20261219-000000/NOTES", "n");
       },
       {oldest, "000002-20261222-043000"},
       {}},
  };
  for (const Case& c : cases) {
    UndoHost host;
    WriteRun(host, oldest);
    c.plant(host);
    host.WriteControl(UndoHost::Record(1, "ECHOMAIL REPORT"));
    host.WriteMessage("00001.MES", "version 0\r\n");
    KeptOriginals keeping(host.settings, 1, "20261222-043000");
    host.Rewrite(keeping, "00001.MES", 0, "version 1\r\n");
    keeping.Finish(false);
    // Prune runs inside this check, so the folder names must be read after it.
    EXPECT_EQ(keeping.Prune(), c.lines) << c.planted;
    EXPECT_EQ(host.KeptRuns(), c.left) << c.planted;
  }
}

TEST(KeptOriginals, NeverFollowsALinkPlantedAsARunFolder) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  UndoHost host;
  // The target looks like a run, with a journal header and a kept file's name, so that following
  // the link would find something to work on.
  host.tree.Write("ELSEWHERE/JOURNAL.TXT", JournalHeader());
  host.tree.Write("ELSEWHERE/000001-00001.MES", "not ours\r\n");
  host.tree.MakeDirectory("MSGS/VANTREL.OLD");
  std::filesystem::create_symlink(host.tree.Path("ELSEWHERE"),
                                  host.tree.Path("MSGS/VANTREL.OLD/000007-20261219-000000"));
  host.WriteControl(UndoHost::Record(1, "ECHOMAIL REPORT"));
  host.WriteMessage("00001.MES", "version 0\r\n");
  // The link has a valid run name and counts as number 7, so this run becomes 8. Limit 1 would
  // then make 7 due for pruning, were it a real folder.
  KeptOriginals keeping(host.settings, 1, "20261222-043000");
  host.Rewrite(keeping, "00001.MES", 0, "version 1\r\n");
  keeping.Finish(false);
  EXPECT_EQ(keeping.Prune(), std::vector<std::string>{});
  // Numbered above it, and the link and what it points to left alone.
  EXPECT_EQ(host.KeptRuns(),
            (std::vector<std::string>{"000007-20261219-000000", "000008-20261222-043000"}));
  EXPECT_EQ(host.tree.Names("ELSEWHERE"),
            (std::vector<std::string>{"000001-00001.MES", "JOURNAL.TXT"}));
}

// The KeptOriginals constructor runs outside EndOf, so the end has to come from the first Rewrite.
// Rewrite calls Keep before it writes the new bytes, and an end there leaves the message file as
// it was.
TEST(KeptOriginals, AVantrelOldThatIsNoRealDirectoryEndsBeforeTheFirstReplace) {
  struct Case {
    const char* what;
    void (*plant)(const UndoHost&);
    const char* reason;
  };
  const Case cases[] = {
      {"a file", [](const UndoHost& h) { h.tree.Write("MSGS/VANTREL.OLD", "x"); },
       "not a directory"},
#ifndef _WIN32
      {"a link",
       [](const UndoHost& h) {
         h.tree.MakeDirectory("ELSEWHERE");
         std::filesystem::create_symlink(h.tree.Path("ELSEWHERE"), h.tree.Path("MSGS/VANTREL.OLD"));
       },
       "a link"},
#endif
  };
  for (const Case& c : cases) {
    UndoHost host;
    c.plant(host);
    host.WriteControl(UndoHost::Record(1, "ECHOMAIL REPORT"));
    host.WriteMessage("00001.MES", "version 0\r\n");
    KeptOriginals keeping(host.settings, 7, "20261222-043000");
    const auto end = EndOf([&] { host.Rewrite(keeping, "00001.MES", 0, "version 1\r\n"); });
    ASSERT_TRUE(end) << c.what;
    EXPECT_EQ(end->line, "Runtime error 5: cannot open " + host.tree.Path("MSGS") +
                             "\\VANTREL.OLD (" + c.reason + ")")
        << c.what;
    EXPECT_EQ(host.Message("00001.MES"), "version 0\r\n") << c.what;
    if (std::string(c.what) == "a link") {
      // Nothing may have been written through the link either.
      EXPECT_TRUE(host.tree.Names("ELSEWHERE").empty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace vantrel
