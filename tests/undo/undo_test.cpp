// Undoing the newest kept run: every file and record back byte for byte
// (several reports in one file, the host's later change to another byte of
// a record kept), a report changed since (or during the undo) left with its
// line, a stop at every file operation finished by undoing again, nothing
// to undo; and planted or damaged run folders: set aside when they hold
// what Vantrel did not write or kept files their journal does not list,
// passed over when they hold no entry or are no real folder, refused at
// once for a journal or kept file that is no regular file.
#include "undo/undo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files/fault_injection.h"
#include "platform/files/record_file.h"
#include "platform/process/program_end.h"
#include "tests/testing/windows_skips.h"
#include "tests/undo/undo_host.h"

namespace vantrel {
namespace {

using testing::EndOf;
using testing::UndoHost;

// Holds bytes that a text-mode read or write could alter: 0x1a, which ends a text file on DOS and
// Windows, and a last line without a line end.
const std::string kOld1 = "1 old, two reports\r\nwith a \x1a and no line end";
const std::string kOld2 = "2 old\r\n";

// Control records: message 1 and 3 in 00001.MES, message 11 in 00002.MES,
// and one that is no report.
std::string OldControl() {
  // Record index and message number differ: messages 1, 2, 3 and 11 sit at indexes 0 to 3. The
  // rewrites below use the index, the lines of an undo the message number.
  return UndoHost::Record(1, "ECHOMAIL REPORT") + UndoHost::Record(2, "hello") +
         UndoHost::Record(3, "  123/045 - ECHOMAIL REPORT") +
         UndoHost::Record(11, "123/045 - ECHOMAIL REPORT");
}

// Writes the old message base and rewrites its three reports in one run.
void OldBaseThenRun(const UndoHost& host, std::string_view stamp = "20261222-043000") {
  host.WriteControl(OldControl());
  host.WriteMessage("00001.MES", kOld1);
  host.WriteMessage("00002.MES", kOld2);
  KeptOriginals keeping(host.settings, 7, std::string(stamp));
  // 00001.MES is rewritten first and last. The first kept file holds kOld1, the third "1 new A",
  // so only undoing from the last entry to the first leads back to kOld1.
  host.Rewrite(keeping, "00001.MES", 0, "1 new A\r\n");
  host.Rewrite(keeping, "00002.MES", 3, "2 new\r\n");
  host.Rewrite(keeping, "00001.MES", 2, "1 new A and C\r\n");
  keeping.Finish(false);
}

// Opens the control file afresh for each undo. A test must have written MESSAGE.CTL before calling
// this, since the opened file is used directly.
UndoResult Undo(const UndoHost& host, UndoMode mode = UndoMode::kUndo) {
  std::optional<RecordFile> control = RecordFile::TryOpen(host.tree.Path("MSGS/MESSAGE.CTL"));
  return UndoNewestRun(host.settings, *control, mode);
}

// Takes the expected control bytes as an argument for tests where the host changed a record after
// the run.
void ExpectOldBase(const UndoHost& host, const std::string& control = OldControl()) {
  EXPECT_EQ(host.Message("00001.MES"), kOld1);
  EXPECT_EQ(host.Message("00002.MES"), kOld2);
  EXPECT_EQ(host.Control(), control);
}

TEST(Undo, GivesBackEveryFileAndRecordByteForByte) {
  UndoHost host;
  OldBaseThenRun(host);
  // The host marks message 1 read after the run: that byte stays.
  std::string control = host.Control();
  // No record offset is added, so this is the flags byte of record 0, message 1, one of the
  // reports undone below. Writing the whole old record back would lose it.
  control[ControlRecord::kFlagsOffset] = 0x01;
  host.WriteControl(control);

  const UndoResult result = Undo(host);
  EXPECT_FALSE(result.nothingToUndo);
  // Last rewrite first: indexes 2, 3 and 0 give messages 3, 11 and 1.
  EXPECT_EQ(result.undid,
            (std::vector<std::string>{"Undid 00001.MES, message 3", "Undid 00002.MES, message 11",
                                      "Undid 00001.MES, message 1"}));
  EXPECT_TRUE(result.notUndone.empty());
  EXPECT_EQ(UndoSummary(result), "3 reports undone, 0 not undone");
  std::string expected = OldControl();
  expected[ControlRecord::kFlagsOffset] = 0x01;
  ExpectOldBase(host, expected);
  // A run undone in full leaves no folder, so the next undo finds nothing.
  EXPECT_TRUE(host.KeptRuns().empty());
  EXPECT_TRUE(Undo(host).nothingToUndo);
}

// Two runs are made and only the second is changed afterwards, each time in something that belongs
// to message 11. One undo handles one run: it gives back message 1, leaves message 11 and doesn't
// touch the older run. What was left turns the newer folder into ".partial".
TEST(Undo, LeavesAReportChangedSinceWithItsLineAndGoesOnWithTheRunBefore) {
  struct Case {
    const char* change;
    void (*apply)(const UndoHost&);
  };
  const Case cases[] = {
      {"message file changed",
       [](const UndoHost& h) { h.WriteMessage("00002.MES", "2 new\r\nand the host's line\r\n"); }},
      {"message file removed",
       [](const UndoHost& h) { std::filesystem::remove(h.tree.Path("MSGS/GTMSGS/00002.MES")); }},
      {"kept file changed",
       [](const UndoHost& h) {
         // In the second run 00002.MES is rewritten second, hence kept file 000002. The message
         // file itself is unchanged here, but the old bytes no longer match the journal's hash.
         h.tree.Write("MSGS/VANTREL.OLD/000002-20261222-043000/000002-00002.MES", "other\r\n");
       }},
      {"subject changed",
       [](const UndoHost& h) {
         std::string control = h.Control();
         // Record 3 is message 11, the last of the four.
         control[3 * kRecordSize + ControlRecord::kSubjectOffset] = 'X';
         h.WriteControl(control);
       }},
      {"record holds another message",
       [](const UndoHost& h) {
         std::string control = h.Control();
         // Byte 1 is the low byte of the message number, so 11 becomes 12.
         control[3 * kRecordSize + 1] = 12;
         h.WriteControl(control);
       }},
      {"record gone",
       [](const UndoHost& h) { h.WriteControl(h.Control().substr(0, 3 * kRecordSize)); }},
  };
  for (const Case& c : cases) {
    UndoHost host;
    OldBaseThenRun(host, "20261221-010000");
    const std::string firstRunControl = host.Control();
    const std::string firstRun1 = host.Message("00001.MES");
    KeptOriginals keeping(host.settings, 7, "20261222-043000");
    host.Rewrite(keeping, "00001.MES", 0, "00001 again\r\n");
    host.Rewrite(keeping, "00002.MES", 3, "2 newer\r\n");
    keeping.Finish(false);
    c.apply(host);
    // Taken after the change and before the undo: whatever the host did must still be there
    // afterwards.
    const std::string changedControl = host.Control();
    const bool fileGone = !host.tree.Exists("MSGS/GTMSGS/00002.MES");
    const std::string changed2 = fileGone ? "" : host.Message("00002.MES");

    const UndoResult result = Undo(host);
    EXPECT_EQ(result.notUndone,
              std::vector<std::string>{"Not undone: 00002.MES, message 11 (changed since)"})
        << c.change;
    EXPECT_EQ(result.undid, std::vector<std::string>{"Undid 00001.MES, message 1"}) << c.change;
    EXPECT_EQ(host.Message("00001.MES"), firstRun1) << c.change;
    EXPECT_EQ(host.tree.Exists("MSGS/GTMSGS/00002.MES"), !fileGone) << c.change;
    if (!fileGone) {
      EXPECT_EQ(host.Message("00002.MES"), changed2) << c.change;
    }
    // Only record 0 goes back, and only to its state after the first run. The rest must equal the
    // changed control file, even where that file is one record shorter.
    std::string expected = changedControl;
    expected.replace(0, kRecordSize, firstRunControl.substr(0, kRecordSize));
    EXPECT_EQ(host.Control(), expected) << c.change;
    EXPECT_EQ(host.KeptRuns(), (std::vector<std::string>{"000001-20261221-010000",
                                                         "000002-20261222-043000.partial"}))
        << c.change;

    // The next undo retries the ".partial" run in vain and goes on with the
    // run before, whose report of 00002.MES has changed as well.
    const UndoResult next = Undo(host);
    EXPECT_EQ(next.passedOver,
              std::vector<std::string>{"Nothing more to undo in 000002-20261222-043000.partial"})
        << c.change;
    EXPECT_EQ(next.undid, (std::vector<std::string>{"Undid 00001.MES, message 3",
                                                    "Undid 00001.MES, message 1"}))
        << c.change;
    // The older run can't undo message 11 either. Where only the newer kept file was changed, for
    // example, 00002.MES still holds "2 newer", while the older journal expects the hash of "2
    // new".
    EXPECT_EQ(next.notUndone, result.notUndone) << c.change;
    EXPECT_EQ(host.Message("00001.MES"), kOld1) << c.change;
    EXPECT_EQ(host.KeptRuns(), (std::vector<std::string>{"000001-20261221-010000.partial",
                                                         "000002-20261222-043000.partial"}))
        << c.change;
  }
}

TEST(Undo, AnUnreadableJournalLineLeavesTheRunPartial) {
  UndoHost host;
  OldBaseThenRun(host);
  const std::string journal = "MSGS/VANTREL.OLD/000001-20261222-043000/JOURNAL.TXT";
  host.tree.Write(journal, host.tree.Read(journal) + "00003.MES 21 4 cut");
  const UndoResult result = Undo(host);
  EXPECT_EQ(result.undid.size(), 3u);
  EXPECT_EQ(result.notUndone,
            std::vector<std::string>{"Not undone: JOURNAL.TXT line 5 of 000001-20261222-043000 "
                                     "(unreadable)"});
  ExpectOldBase(host);
  EXPECT_EQ(host.KeptRuns(), std::vector<std::string>{"000001-20261222-043000.partial"});
}

// A first undo without faults counts its file operations. Then each operation fails once on a
// fresh base, and a second undo must finish the work.
TEST(Undo, AStopAtAnyFileOperationIsFinishedByUndoingAgain) {
  std::int64_t operations = 0;
  {
    UndoHost host;
    OldBaseThenRun(host);
    // Reset after the setup, so that operation 1 is the first one of the undo.
    ResetFileOperationCount();
    Undo(host);
    operations = FileOperationCount();
  }
  // Guards against a loop that runs over hardly anything because operations are no longer counted.
  ASSERT_GT(operations, 20);
  for (std::int64_t failing = 1; failing <= operations; ++failing) {
    UndoHost host;
    OldBaseThenRun(host);
    ResetFileOperationCount();
    FailFileOperationForTesting(failing);
    const auto end = EndOf([&] { Undo(host); });
    // Turns the fault off; the second undo has to run through.
    FailFileOperationForTesting(0);
    ASSERT_TRUE(end) << "operation " << failing;
    EXPECT_EQ(end->kind, EndKind::kRuntimeError) << "operation " << failing << ": " << end->line;
    const UndoResult again = Undo(host);
    // Reports already given back before the stop must not be taken for changed ones. How many are
    // undone this time depends on where the stop fell, so that isn't checked.
    EXPECT_EQ(again.notUndone, std::vector<std::string>{})
        << "operation " << failing << ": " << end->line;
    ExpectOldBase(host);
    EXPECT_TRUE(host.KeptRuns().empty()) << "operation " << failing;
  }
}

TEST(Undo, NothingToUndoWithoutAKeptRun) {
  UndoHost host;
  host.WriteControl(OldControl());
  EXPECT_TRUE(Undo(host).nothingToUndo);
  // An empty folder with a run's name, and one whose name is no run's. The first is cleared away,
  // the second stays.
  host.tree.MakeDirectory("MSGS/VANTREL.OLD/000001-20261222-043000.partial");
  host.tree.MakeDirectory("MSGS/VANTREL.OLD/OTHER");
  // The ".partial" folder is retried; left with nothing to undo, it goes
  // and the undo ends there.
  const UndoResult result = Undo(host);
  // False although no report came back: passing over a ".partial" folder counts as something done.
  // Only the undo after it, with just OTHER left, reports nothing to undo.
  EXPECT_FALSE(result.nothingToUndo);
  EXPECT_EQ(result.passedOver,
            std::vector<std::string>{"Nothing more to undo in 000001-20261222-043000.partial"});
  EXPECT_TRUE(result.undid.empty());
  EXPECT_TRUE(result.notUndone.empty());
  EXPECT_EQ(host.KeptRuns(), std::vector<std::string>{"OTHER"});
  EXPECT_TRUE(Undo(host).nothingToUndo);
}

// The folder OldBaseThenRun makes on a fresh base with its default stamp. It ends in a slash so
// that file names can be appended.
const std::string kRun = "MSGS/VANTREL.OLD/000001-20261222-043000/";

TEST(Undo, LeavesAFileTheHostChangesDuringTheUndo) {
  UndoHost host;
  OldBaseThenRun(host);
  const std::string message = host.tree.Path("MSGS/GTMSGS/00002.MES");
  // The host appends just before the undo's last look at the file.
  bool written = false;
  // The file still matches the journal when the undo begins and changes only at the "check"
  // operation on this path. `written` limits the hook to one append, so exactly one extra line is
  // expected below.
  SetFileOperationHookForTesting([&](std::string_view operation, const std::string& path) {
    if (operation == "check" && path == message && !written) {
      written = true;
      host.WriteMessage("00002.MES", host.Message("00002.MES") + "the host's line\r\n");
    }
  });
  const UndoResult result = Undo(host);
  // Cleared before the test ends, because the hook refers to this function's local variables.
  SetFileOperationHookForTesting({});
  EXPECT_EQ(result.notUndone,
            std::vector<std::string>{"Not undone: 00002.MES, message 11 (changed since)"});
  EXPECT_EQ(host.Message("00002.MES"), "2 new\r\nthe host's line\r\n");
  EXPECT_EQ(host.Message("00001.MES"), kOld1);
  // The abandoned restore leaves no extra file beside the messages.
  EXPECT_EQ(host.tree.Names("MSGS/GTMSGS"), (std::vector<std::string>{"00001.MES", "00002.MES"}));
}

// A dry undo says the same without claiming the rename: nothing is renamed.
TEST(Undo, SetsAsideARunFolderHoldingWhatItCannotAccountFor) {
  const std::string run = "000001-20261222-043000";
  const std::string unlisted = "Kept run " + run + " holds files its journal does not list: ";
  const std::string renamed = unlisted + "renamed " + run + ".partial";
  const std::string wouldBe = unlisted + "would be renamed " + run + ".partial";
  // Builds both lines for an entry that no run writes, first the undo's and then the dry undo's.
  // Unlike `renamed` and `wouldBe`, they name the entry.
  const auto foreign = [&](const std::string& entry) {
    return std::vector<std::string>{
        "Not undone: " + run + ".partial holds " + entry + ", which Vantrel did not write",
        "Would not undo " + run + ": it holds " + entry +
            ", which Vantrel did not write; it would be renamed " + run + ".partial"};
  };
  struct Case {
    const char* planted;
    void (*plant)(const UndoHost&);
    std::vector<std::string> lines;  // of the undo, then of the dry undo
  };
  // An empty, bare or missing journal makes the run's own three kept files unlisted, so these rows
  // end like the one with the planted kept file. Such a folder isn't passed over as empty, since
  // it still holds old bytes.
  const Case cases[] = {
      {"a directory", [](const UndoHost& h) { h.tree.MakeDirectory(kRun + "SUB"); },
       foreign("SUB")},
      {"a file of another name", [](const UndoHost& h) { h.tree.Write(kRun + "NOTES.TXT", "n"); },
       foreign("NOTES.TXT")},
      {"a kept file the journal does not list",
       [](const UndoHost& h) { h.tree.Write(kRun + "000009-00002.MES", "x"); },
       {renamed, wouldBe}},
      {"the journal empty",
       [](const UndoHost& h) { h.tree.Write(kRun + "JOURNAL.TXT", ""); },
       {renamed, wouldBe}},
      {"the journal only its header",
       [](const UndoHost& h) { h.tree.Write(kRun + "JOURNAL.TXT", JournalHeader()); },
       {renamed, wouldBe}},
      {"the journal gone",
       [](const UndoHost& h) { std::filesystem::remove(h.tree.Path(kRun + "JOURNAL.TXT")); },
       {renamed, wouldBe}},
  };
  for (const Case& c : cases) {
    UndoHost host;
    OldBaseThenRun(host);
    c.plant(host);
    const std::string control = host.Control();
    const std::string message1 = host.Message("00001.MES");
    const std::vector<std::string> kept = host.tree.Names(kRun);

    // The dry undo comes first on the same base and must change nothing, or the real undo below
    // would start from another state.
    const UndoResult dry = Undo(host, UndoMode::kDryRun);
    EXPECT_EQ(dry.notUndone, std::vector<std::string>{c.lines[1]}) << c.planted;
    EXPECT_TRUE(dry.undid.empty()) << c.planted;
    EXPECT_EQ(host.KeptRuns(), std::vector<std::string>{run}) << c.planted;

    const UndoResult result = Undo(host);
    EXPECT_FALSE(result.nothingToUndo) << c.planted;
    EXPECT_EQ(result.notUndone, std::vector<std::string>{c.lines[0]}) << c.planted;
    // Not even the reports the journal lists in full are undone: the folder is set aside as a
    // whole, with its contents kept.
    EXPECT_TRUE(result.undid.empty()) << c.planted;
    EXPECT_EQ(host.Control(), control) << c.planted;
    EXPECT_EQ(host.Message("00001.MES"), message1) << c.planted;
    EXPECT_EQ(host.KeptRuns(), std::vector<std::string>{run + ".partial"}) << c.planted;
    EXPECT_EQ(host.tree.Names("MSGS/VANTREL.OLD/" + run + ".partial"), kept) << c.planted;
  }
}

// The folder without entries is number 2, newer than the real run 1. The undo must go past it to
// run 1 in the same call, and afterwards neither folder is left.
TEST(Undo, PassesOverARunFolderWithoutEntries) {
  struct Case {
    const char* folder;
    void (*make)(const UndoHost&);
  };
  const std::string empty = "MSGS/VANTREL.OLD/000002-20261223-043000/";
  const Case cases[] = {
      {"nothing in it",
       [](const UndoHost& h) { h.tree.MakeDirectory("MSGS/VANTREL.OLD/000002-20261223-043000"); }},
      {"an empty journal",
       [](const UndoHost& h) {
         h.tree.Write("MSGS/VANTREL.OLD/000002-20261223-043000/JOURNAL.TXT", "");
       }},
      {"a journal of its header only",
       [](const UndoHost& h) {
         h.tree.Write("MSGS/VANTREL.OLD/000002-20261223-043000/JOURNAL.TXT", JournalHeader());
       }},
  };
  for (const Case& c : cases) {
    UndoHost host;
    OldBaseThenRun(host);
    c.make(host);
    const UndoResult result = Undo(host);
    EXPECT_EQ(result.undid.size(), 3u) << c.folder;
    EXPECT_TRUE(result.notUndone.empty()) << c.folder;
    ExpectOldBase(host);
    EXPECT_TRUE(host.KeptRuns().empty()) << c.folder;
  }
  UndoHost host;
  host.WriteControl(OldControl());
  host.tree.MakeDirectory(empty);
  // With no other run there is nothing to undo. This differs from an empty ".partial" folder,
  // which gets a line of its own.
  EXPECT_TRUE(Undo(host).nothingToUndo);
}

TEST(Undo, NeverFollowsALinkPlantedAsTheNewestRun) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  UndoHost host;
  OldBaseThenRun(host);
  host.tree.Write("ELSEWHERE/JOURNAL.TXT", JournalHeader());
  host.tree.Write("ELSEWHERE/000001-00001.MES", "not ours\r\n");
  std::filesystem::create_symlink(host.tree.Path("ELSEWHERE"),
                                  host.tree.Path("MSGS/VANTREL.OLD/000009-20261223-043000"));
  // The link is number 9 and would come first. The real run 1 is undone instead, and both the link
  // and its target stay.
  EXPECT_EQ(Undo(host).undid.size(), 3u);
  ExpectOldBase(host);
  EXPECT_EQ(host.KeptRuns(), std::vector<std::string>{"000009-20261223-043000"});
  EXPECT_EQ(host.tree.Names("ELSEWHERE"),
            (std::vector<std::string>{"000001-00001.MES", "JOURNAL.TXT"}));
}

TEST(Undo, EndsAtOnceOnAJournalOrKeptFileThatIsNoRegularFile) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoFifos);
#ifndef _WIN32
  // The skip above works only at run time, while mkfifo isn't there to compile against on Windows,
  // so the body is left out there as well.
  struct Case {
    const char* name;
    bool link;  // else a FIFO
  };
  // Opening a FIFO for reading normally blocks until someone opens it for writing, so the undo has
  // to see what kind of file it is first, or it would hang.
  const Case cases[] = {
      {"JOURNAL.TXT", false},
      {"000002-00002.MES", false},
      {"JOURNAL.TXT", true},
      {"000002-00002.MES", true},
  };
  for (const Case& c : cases) {
    const std::string shown = std::string(c.name) + (c.link ? " as a link" : " as a FIFO");
    UndoHost host;
    OldBaseThenRun(host);
    const std::string path = host.tree.Path(kRun + c.name);
    // The real file has to go first: neither a link nor a FIFO can be made over an existing name.
    std::filesystem::remove(path);
    if (c.link) {
      // Points to an existing regular file, so the refusal must be about the link itself and not
      // about a missing target.
      std::filesystem::create_symlink(host.tree.Path("MSGS/GTMSGS/00002.MES"), path);
    } else {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << shown;
    }
    const auto end = EndOf([&] { Undo(host); });
    ASSERT_TRUE(end) << shown;
    EXPECT_EQ(end->exitCode, 5) << shown;
    EXPECT_TRUE(end->line.ends_with(std::string(c.name) + " (not a regular file)"))
        << shown << ": " << end->line;
  }
#endif
}

TEST(Undo, RefusesAJournalAbove64MiB) {
  UndoHost host;
  OldBaseThenRun(host);
  // Makes the journal one byte longer than the limit by extending it; the entries at its start
  // stay whole. The undo must still end on the size alone, and the folder keeps its plain name
  // instead of becoming ".partial".
  std::filesystem::resize_file(host.tree.Path(kRun + "JOURNAL.TXT"), kJournalLimit + 1);
  const auto end = EndOf([&] { Undo(host); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exitCode, 100);
  EXPECT_TRUE(end->line.ends_with("JOURNAL.TXT (journal too large)")) << end->line;
  EXPECT_EQ(host.KeptRuns(), std::vector<std::string>{"000001-20261222-043000"});
}

}  // namespace
}  // namespace vantrel
