// Undoing the newest kept run: every file and record back byte for byte
// (several reports in one file, the host's later change to another byte of
// a record kept), a report changed since left with its line, a stop at
// every file operation finished by undoing again, and nothing to undo.
#include "undo/undo.h"

#include <gtest/gtest.h>

#include "platform/files/fault_injection.h"
#include "platform/files/record_file.h"
#include "platform/process/program_end.h"
#include "tests/undo/undo_host.h"

namespace vantrel {
namespace {

using testing::EndOf;
using testing::UndoHost;

const std::string kOld1 = "1 old, two reports\r\nwith a \x1a and no line end";
const std::string kOld2 = "2 old\r\n";

// Control records: message 1 and 3 in 00001.MES, message 11 in 00002.MES,
// and one that is no report.
std::string OldControl() {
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
  host.Rewrite(keeping, "00001.MES", 0, "1 new A\r\n");
  host.Rewrite(keeping, "00002.MES", 3, "2 new\r\n");
  host.Rewrite(keeping, "00001.MES", 2, "1 new A and C\r\n");
  keeping.Flush();
}

UndoResult Undo(const UndoHost& host) {
  std::optional<RecordFile> control = RecordFile::TryOpen(host.tree.Path("MSGS/MESSAGE.CTL"));
  return UndoNewestRun(host.settings, *control);
}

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
  control[ControlRecord::kFlagsOffset] = 0x01;
  host.WriteControl(control);

  const UndoResult result = Undo(host);
  EXPECT_FALSE(result.nothingToUndo);
  EXPECT_EQ(result.undid,
            (std::vector<std::string>{"Undid 00001.MES, message 3", "Undid 00002.MES, message 11",
                                      "Undid 00001.MES, message 1"}));
  EXPECT_TRUE(result.notUndone.empty());
  EXPECT_EQ(UndoSummary(result), "3 reports undone, 0 not undone");
  std::string expected = OldControl();
  expected[ControlRecord::kFlagsOffset] = 0x01;
  ExpectOldBase(host, expected);
  EXPECT_TRUE(host.KeptRuns().empty());
  EXPECT_TRUE(Undo(host).nothingToUndo);
}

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
         h.tree.Write("MSGS/VANTREL.OLD/000002-20261222-043000/000002-00002.MES", "other\r\n");
       }},
      {"subject changed",
       [](const UndoHost& h) {
         std::string control = h.Control();
         control[3 * kRecordSize + ControlRecord::kSubjectOffset] = 'X';
         h.WriteControl(control);
       }},
      {"record holds another message",
       [](const UndoHost& h) {
         std::string control = h.Control();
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
    keeping.Flush();
    c.apply(host);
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

TEST(Undo, AStopAtAnyFileOperationIsFinishedByUndoingAgain) {
  std::int64_t operations = 0;
  {
    UndoHost host;
    OldBaseThenRun(host);
    ResetFileOperationCount();
    Undo(host);
    operations = FileOperationCount();
  }
  ASSERT_GT(operations, 20);
  for (std::int64_t failing = 1; failing <= operations; ++failing) {
    UndoHost host;
    OldBaseThenRun(host);
    ResetFileOperationCount();
    FailFileOperationForTesting(failing);
    const auto end = EndOf([&] { Undo(host); });
    FailFileOperationForTesting(0);
    ASSERT_TRUE(end) << "operation " << failing;
    EXPECT_EQ(end->kind, EndKind::kRuntimeError) << "operation " << failing << ": " << end->line;
    const UndoResult again = Undo(host);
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
  host.tree.MakeDirectory("MSGS/VANTREL.OLD/000001-20261222-043000.partial");
  host.tree.MakeDirectory("MSGS/VANTREL.OLD/OTHER");
  // The ".partial" folder is retried; left with nothing to undo, it goes
  // and the undo ends there.
  const UndoResult result = Undo(host);
  EXPECT_FALSE(result.nothingToUndo);
  EXPECT_EQ(result.passedOver,
            std::vector<std::string>{"Nothing more to undo in 000001-20261222-043000.partial"});
  EXPECT_TRUE(result.undid.empty());
  EXPECT_TRUE(result.notUndone.empty());
  EXPECT_EQ(host.KeptRuns(), std::vector<std::string>{"OTHER"});
  EXPECT_TRUE(Undo(host).nothingToUndo);
}

}  // namespace
}  // namespace vantrel
