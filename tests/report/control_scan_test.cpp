// Tests of the message control scan: which control records are selected,
// how a processed record is written back, what the scan returns for each
// report, and the road of one report through the pass.
#include "report/control_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/progress.h"
#include "platform/files/fault_injection.h"
#include "platform/files/record_file.h"
#include "platform/files/run_lock.h"
#include "platform/process/program_end.h"
#include "tests/report/report_results.h"
#include "tests/testing/control_records.h"
#include "tests/testing/fixtures.h"
#include "tests/testing/recorded_progress.h"

namespace vantrel {
namespace {

using testing::Describe;
using testing::Dos;
using testing::EndOf;
using testing::FixedDate;
using testing::RecordedProgress;
using testing::ScopedEnv;
using testing::TempTree;

// Bytes that stand in the uninterpreted parts of every test record, so that
// a write that touches them shows.
constexpr std::uint8_t kFiller = 0xA5;

// The fields a case sets; message 12 unless it says otherwise.
struct RecordFields {
  // Number 12 names a different file per host version: GT15 keeps it in 00012.MSG, while GT16
  // keeps ten messages to a file, so (12-1)/10+1 = 2 gives 00002.MES and (12-1)%10 = 1 gives
  // section 1 inside it.
  std::uint16_t number = 12;
  std::string firstName = "NETMAIL SYSTEM";
  std::string secondName = "SYSOP";
  std::string subject = "ECHOMAIL REPORT";
  // Either of the bits 0x10 and 0x20 keeps a record from being selected; the other bits may be
  // set, as the 0x4F case below shows.
  std::uint8_t flags = 0;
  std::uint8_t firstByte = 0;
};

// Records come out at full size with filler in the bytes no field covers, so the tests can join
// several of them and compare the whole MESSAGE.CTL at once.
std::string MakeRecord(const RecordFields& fields) {
  return testing::ControlRecordBytes({.number = fields.number,
                                      .firstName = fields.firstName,
                                      .secondName = fields.secondName,
                                      .subject = fields.subject,
                                      .flags = fields.flags,
                                      .firstByte = fields.firstByte,
                                      .filler = static_cast<char>(kFiller)});
}

// The record after the rewrite: only the subject up to its new NUL differs.
std::string WithSubject(std::string record, const std::string& subject) {
  // As many bytes are replaced as are put in, so the record keeps its length. "ECHOMAIL REPORT
  // (NT)" has 20 characters, so 21 bytes change, and the old NUL behind "REPORT" becomes the blank
  // of the mark. Whatever stood behind the new NUL stays and is compared too.
  record.replace(ControlRecord::kSubjectOffset, subject.size() + 1, subject + '\0');
  return record;
}

using Bars = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A GT15 host tree with one routed echo and an empty message base; echo
// names are not shown, so no echo list is needed. The tree is the current
// directory, and nothing but the host's own files may ever stand in it.
struct ScanTree {
  // Settings are filled in the body because the tree's root is known only once the members exist.
  // A test may still change `settings` or `options` before it calls Scan().
  explicit ScanTree(std::string_view version = "15") {
    settings.hostVersion = HostVersionNamed(version);
    settings.messageBase = tree.root() + "/BASE";
    settings.gtPath = tree.root();
    settings.routingFileName = "ROUTING.BBS";
    settings.dayLimit = "14";
    // Drive M leads to the tree's root through VANTREL_DRIVE_M, so the incoming mail folder of
    // this host is the MAILIN made below.
    settings.mailDrive = "M";
    // Net and node together form the host's own address 123/045, which a subject may carry in
    // front of "ECHOMAIL REPORT" and which the rebuilt heading names.
    settings.net = "123";
    settings.node = "045";
    options.showEchoNames = false;
    // The address behind the echo is its source: 123/001 appears in the Source column of
    // kRebuiltReport. MAILIN stays empty, so EABCDEF counts as requested but not yet arrived.
    tree.Write("ROUTING.BBS", Dos("ROUTING INSTRUCTIONS\nx EABCDEF y 123/001\nEND\n"));
    tree.MakeDirectory("MAILIN");
    tree.MakeDirectory("BASE/GTMSGS");
  }
  void WriteControl(const std::string& bytes) { tree.Write("BASE/MESSAGE.CTL", bytes); }
  std::string Control() const { return tree.Read("BASE/MESSAGE.CTL"); }
  void WriteMessage(std::string_view name, std::string_view bytes) {
    tree.Write("BASE/GTMSGS/" + std::string(name), bytes);
  }
  std::string Message(std::string_view name) const {
    return tree.Read("BASE/GTMSGS/" + std::string(name));
  }
  // One run of the scan; what it reported and returned is kept below.
  std::optional<ProgramEnd> Scan() {
    // Progress and results are cleared first, so that a test which scans twice sees only what the
    // latest run reported.
    progress = RecordedProgress();
    results.clear();
    // The outcome lives outside the lambda because EndOf hands back only the end of the run. When
    // the scan ends the run instead of returning, the assignment does not happen, and results stay
    // empty with zero partial bytes.
    ScanOutcome outcome;
    const auto end = EndOf([&] {
      outcome = ScanControlFile(settings, options, RunMode::kNormal, progress, nullptr, nullptr);
    });
    results = outcome.results;
    partialRecordBytes = outcome.partialRecordBytes;
    return end;
  }
  // How often the last scan built its tables (read the routing table).
  int TablesBuilt() const {
    // Table building has no counter of its own, so its status line stands for it. If that text
    // changes, this count drops to 0 and the tests that expect 0 would pass without proving
    // anything.
    return static_cast<int>(std::count(progress.statuses.begin(), progress.statuses.end(),
                                       "Reading echomail dates into memory"));
  }
  // The names in the current directory.
  static std::set<std::string> CurrentDirectory() {
    // A set gives a fixed order, since directory_iterator promises none, and lets the result be
    // compared directly with kHostFilesOnly.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // The tree must be declared before `drive`, whose initializer asks it for its root; members are
  // built in the order of their declaration and destroyed in reverse.
  TempTree tree;
  ScopedEnv drive{"VANTREL_DRIVE_M", tree.root()};
  FixedDate date{1994, 6, 1};
  Settings settings;
  RunOptions options;
  RecordedProgress progress;
  std::vector<ReportResult> results;
  std::uint64_t partialRecordBytes = 0;
};

// What the current directory holds when the host's files are all it holds.
const std::set<std::string> kHostFilesOnly = {"BASE", "MAILIN", "ROUTING.BBS"};

// The table runs from the first line beginning with "Conferences" to the next such line. In the
// rebuilt text the opening line is replaced by the new headings, while the closing line and
// everything before the table stay as they are.
const std::string kReport =
    Dos("Echomail report for 123/045\n"
        " Area ECHOMAIL from 123/001\n"
        "Conferences available from 123/001:\n"
        "\n"
        "        EABCDEF  An echo\n"
        "Conferences total: 1 listed\n");

// kReport as the pipeline rewrites it: the one echo never arrived.
const std::string kRebuiltReport =
    Dos("Echomail report for 123/045\n"
        " Area ECHOMAIL from 123/001\n"
        "Conferences Available at 123/045:\n"
        "\n"
        "                                                                      Day\n"
        " Status Echo ID        Description                     Source   Last  Old\n"
        " ====== =======        ===========                     =======  ====  ===\n"
        "\n"
        " Echos that have been requested, but have not yet arrived here:\n"
        " ==============================================================\n"
        "        EABCDEF  An echo                               123/001\n"
        "\n"
        "\n"
        "Conferences total: 1 listed\n");

// Each case puts one record to the test and compares whole files, so a wrong selection, a write at
// the wrong offset and a leftover work file all show in the same loop.
TEST(ScanControlFile, SelectsUnprocessedReportsAndMarksOnlyTheirSubjects) {
  struct Case {
    const char* name;
    RecordFields fields;
    std::string newSubject;  // empty: not selected
  };
  // The name fills its field to the last byte and leaves no room for a NUL; such a record must be
  // passed over rather than read on into the next field.
  const std::string noNul(ControlRecord::kFieldWidth, 'N');
  // The mark takes 5 characters, and a long subject is cut to make room for it. " 123/045 -
  // ECHOMAIL REPORT " has 27 characters and keeps 25, which gives 30 with the mark; the 25
  // characters of the own-address case just fit uncut. The byte 0xF0 in "SYSO\xF0" is 'p' with its
  // high bit set, and must not be folded to 'P'.
  const std::vector<Case> cases = {
      {"plain subject", {}, "ECHOMAIL REPORT (NT)"},
      {"own address", {.subject = "123/045 - ECHOMAIL REPORT"}, "123/045 - ECHOMAIL REPORT (NT)"},
      {"names in other case with blanks",
       {.firstName = "netmail system", .secondName = " Sysop "},
       "ECHOMAIL REPORT (NT)"},
      {"blanks around the subject", {.subject = "  ECHOMAIL REPORT "}, "  ECHOMAIL REPORT  (NT)"},
      {"long subject",
       {.subject = " 123/045 - ECHOMAIL REPORT "},
       " 123/045 - ECHOMAIL REPOR (NT)"},
      {"another flag bit", {.flags = 0x4F}, "ECHOMAIL REPORT (NT)"},
      {"another system", {.subject = "123/046 - ECHOMAIL REPORT"}, ""},
      {"subject in other case", {.subject = "Echomail Report"}, ""},
      {"already processed", {.subject = "ECHOMAIL REPORT (NT)"}, ""},
      {"flag 0x10", {.flags = 0x10}, ""},
      {"flag 0x20", {.flags = 0x20}, ""},
      {"first byte not 0", {.firstByte = 1}, ""},
      {"first name without NUL", {.firstName = noNul}, ""},
      {"second name without NUL", {.secondName = noNul}, ""},
      {"other sender", {.firstName = "NETMAIL"}, ""},
      {"other addressee", {.secondName = "SYSOP2"}, ""},
      {"only a..z have an upper case", {.secondName = "SYSO\xF0"}, ""},
      {"a name of blanks only", {.secondName = "   "}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree per case keeps a marked record or a rebuilt message from reaching the next
    // case.
    ScanTree host;
    // The record in question stands between two that are never selected.
    const std::string before = MakeRecord({.number = 11, .firstByte = 2});
    const std::string record = MakeRecord(c.fields);
    // Both excluding flag bits are set here, while the record in front is excluded by its first
    // byte, so the neighbours are passed over for different reasons.
    const std::string after = MakeRecord({.number = 13, .flags = 0x30});
    host.WriteControl(before + record + after);
    // The message exists even where the record must not be selected; a wrong selection would then
    // rewrite it and fail the comparison, instead of ending on a missing file.
    host.WriteMessage("00012.MSG", kReport);

    ASSERT_FALSE(host.Scan());
    if (c.newSubject.empty()) {
      EXPECT_EQ(host.Control(), before + record + after);
      EXPECT_EQ(host.Message("00012.MSG"), kReport);
      // No table may be built when no record is selected, which spares an idle run the reading of
      // the routing file and the mail folder.
      EXPECT_EQ(host.TablesBuilt(), 0);
      EXPECT_TRUE(host.results.empty());
    } else {
      EXPECT_EQ(host.Control(), before + WithSubject(record, c.newSubject) + after);
      EXPECT_EQ(host.Message("00012.MSG"), kRebuiltReport);
      // Records are counted from 0, so the middle one is record 1. The six numbers are the echo
      // lines per category in report order; the single echo falls in the last one, requested but
      // not yet arrived.
      EXPECT_EQ(
          Describe(host.results),
          std::vector<std::string>{"00012.MSG record 1 message 12: rebuilt, lines 0 0 0 0 0 1"});
    }
    // Each pair is the records done and the total. The bar moves for the records passed over as
    // well, so it reaches 3 of 3 whatever was selected.
    EXPECT_EQ(host.progress.controlBar, (Bars{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(ScanTree::CurrentDirectory(), kHostFilesOnly);
  }
}

TEST(ScanControlFile, ReadsMessageNumbersAboveThirtyTwoThousandAsUnsigned) {
  ScanTree host;
  // As a signed 16-bit value 40000 would read as -25536, and the scan would look for a file of
  // another name.
  const std::string record = MakeRecord({.number = 40000});
  host.WriteControl(record);
  host.WriteMessage("40000.MSG", kReport);
  ASSERT_FALSE(host.Scan());
  EXPECT_EQ(host.Message("40000.MSG"), kRebuiltReport);
  EXPECT_EQ(host.Control(), WithSubject(record, "ECHOMAIL REPORT (NT)"));
  EXPECT_EQ(
      Describe(host.results),
      std::vector<std::string>{"40000.MSG record 0 message 40000: rebuilt, lines 0 0 0 0 0 1"});
}

TEST(ScanControlFile, HandlesWholeRecordsAndLeavesAPartialOneAsItIs) {
  ScanTree host;
  const std::string first = MakeRecord({.number = 1});
  const std::string second = MakeRecord({.number = 2});
  // A tail of 44 bytes is shorter than a record. The scan has to report its size and leave it in
  // place, neither treating it as a record nor cutting it off.
  const std::string rest(44, '\x5A');
  host.WriteControl(first + second + rest);
  host.WriteMessage("00001.MSG", kReport);
  host.WriteMessage("00002.MSG", kReport);

  ASSERT_FALSE(host.Scan());
  // The bar's total counts whole records only.
  EXPECT_EQ(host.progress.controlBar, (Bars{{1, 2}, {2, 2}}));
  EXPECT_EQ(host.partialRecordBytes, 44u);
  // Comparing the whole file shows that marking the second record, right in front of the tail, did
  // not spill into it or change the file's length.
  EXPECT_EQ(host.Control(), WithSubject(first, "ECHOMAIL REPORT (NT)") +
                                WithSubject(second, "ECHOMAIL REPORT (NT)") + rest);
  EXPECT_EQ(host.Message("00001.MSG"), kRebuiltReport);
  EXPECT_EQ(host.Message("00002.MSG"), kRebuiltReport);
}

// An empty control file is a normal run with nothing to do, unlike a missing one, which ends the
// run with a fatal message.
TEST(ScanControlFile, EmptyControlFileChangesNothing) {
  ScanTree host;
  host.WriteControl("");
  ASSERT_FALSE(host.Scan());
  // With no records the bar is not moved at all, not even to 0 of 0.
  EXPECT_TRUE(host.progress.controlBar.empty());
  EXPECT_EQ(host.Control(), "");
  EXPECT_EQ(host.TablesBuilt(), 0);
  EXPECT_TRUE(host.results.empty());
}

// MESSAGE.CTL is read in blocks: the file operations of a scan do not grow
// with its records (the bar still moves for each one).
TEST(ScanControlFile, ReadsManyRecordsInFewFileOperations) {
  // Integer division makes the limits 10 + 3*2 = 16 operations for 2000 records and 10 + 15*2 = 40
  // for 8000. One read per record would go past both at once, while a fixed number of opening
  // steps fits in the 10.
  for (int records : {2000, 8000}) {
    SCOPED_TRACE(records);
    ScanTree host;
    std::string control;
    // None of these subjects is selected, so the count holds the reading of MESSAGE.CTL without
    // any work on message files.
    for (int i = 0; i < records; ++i) control += MakeRecord({.subject = "Hello"});
    host.WriteControl(control);
    // The count restarts after the fixture has written its files, so that only the operations of
    // the scan are measured.
    ResetFileOperationCount();
    ASSERT_FALSE(host.Scan());
    EXPECT_LT(FileOperationCount(), 10 + records / 512 * 2);
    EXPECT_EQ(host.progress.controlBar.size(), static_cast<std::size_t>(records));
  }
}

TEST(ScanControlFile, EndsWithoutAControlFile) {
  ScanTree host;
  const auto end = host.Scan();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kFatal);
  EXPECT_EQ(end->line, "You don't appear to have a MESSAGE.CTL in " + host.tree.root() + "/BASE");
}

TEST(ScanControlFile, EndsBeforeWritingWhenAnotherRunHoldsTheControlFile) {
  // A shared lock of the other run must stop the scan just as an exclusive one does, because the
  // scan is going to write to the file.
  for (RunLockMode other : {RunLockMode::kExclusive, RunLockMode::kShared}) {
    SCOPED_TRACE(other == RunLockMode::kExclusive ? "exclusive" : "shared");
    ScanTree host;
    const std::string control = MakeRecord({.number = 1});
    host.WriteControl(control);
    host.WriteMessage("00001.MSG", kReport);
    // The other run keeps its lock (on Windows a file beside MESSAGE.CTL).
    const std::string controlName = host.tree.Path("BASE/MESSAGE.CTL");
    auto otherFile = RecordFile::TryOpen(controlName);
    ASSERT_TRUE(otherFile);
    // The file and the lock stay in scope until the end of the loop body, so the lock is still
    // held while Scan() runs and while the files are compared.
    const auto otherLock = RunLock::Take(controlName, *otherFile, other);
    ASSERT_TRUE(otherLock);

    const auto end = host.Scan();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, EndKind::kFatal);
    EXPECT_EQ(end->exitCode, kTryLaterExitCode);
    EXPECT_EQ(end->line, "MESSAGE.CTL is in use by another Vantrel run");
    EXPECT_EQ(host.Control(), control);
    EXPECT_EQ(host.Message("00001.MSG"), kReport);
    // The scan gives up before it builds any table, so a run that finds the file in use costs
    // little and leaves nothing behind.
    EXPECT_EQ(host.TablesBuilt(), 0);
  }
}

TEST(ScanControlFile, EndsWithoutAMessageBaseBeforeOpeningAnything) {
  ScanTree host;
  host.settings.messageBase = "";
  // The fixture has already written files of its own; without this reset their operations could
  // hide whether the scan opened anything.
  ResetFileOperationCount();
  const auto end = host.Scan();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kFatal);
  EXPECT_EQ(end->line, "You don't appear to have a MESSAGE.CTL in ");
  EXPECT_EQ(FileOperationCount(), 0);
  // Not even the "Looking for MESSAGE.CTL" status is shown, so the check of the setting comes
  // before the first step of the pass.
  EXPECT_TRUE(host.progress.statuses.empty());
}

TEST(ScanControlFile, UnknownHostVersionStopsOnlyAtTheFirstSelectedReport) {
  ScanTree host("");
  const std::string skipped = MakeRecord({.subject = "Hello"});
  host.WriteControl(skipped);
  // With no report selected the version is not needed, and the same settings that fail below let
  // this run finish normally.
  ASSERT_FALSE(host.Scan());

  const std::string report = MakeRecord({});
  host.WriteControl(skipped + report);
  host.WriteMessage("00012.MSG", kReport);
  const auto end = host.Scan();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kFatal);
  EXPECT_EQ(end->line, "Unknown host version in VANTREL.CNF, please run \"Vantrel setup\"");
  // The status of the table building has already been shown when the version stops the run, so the
  // check comes after that step but before any message file or record is written.
  EXPECT_EQ(host.TablesBuilt(), 1);
  EXPECT_EQ(host.Control(), skipped + report);
  EXPECT_EQ(host.Message("00012.MSG"), kReport);
  EXPECT_EQ(ScanTree::CurrentDirectory(), kHostFilesOnly);
}

TEST(ScanControlFile, LeavesAnIncompleteReportAsItIsAndGoesOn) {
  ScanTree host;
  const std::string incomplete = MakeRecord({.number = 1});
  const std::string complete = MakeRecord({.number = 2});
  host.WriteControl(incomplete + complete);
  // The second line begins with "Conferences" and could open a table, but no later line closes it.
  // Without both ends the message must not be changed.
  const std::string letter = Dos("A letter\nConferences are fun\nbut this has no end\n");
  host.WriteMessage("00001.MSG", letter);
  host.WriteMessage("00002.MSG", kReport);

  ASSERT_FALSE(host.Scan());
  EXPECT_EQ(host.Message("00001.MSG"), letter);
  EXPECT_EQ(host.Message("00002.MSG"), kRebuiltReport);
  // The incomplete report's record stays unmarked, so a later run selects it again.
  EXPECT_EQ(host.Control(), incomplete + WithSubject(complete, "ECHOMAIL REPORT (NT)"));
  EXPECT_EQ(Describe(host.results),
            (std::vector<std::string>{
                "00001.MSG record 0 message 1: left unchanged (no conference table)",
                "00002.MSG record 1 message 2: rebuilt, lines 0 0 0 0 0 1"}));
  EXPECT_EQ(ScanTree::CurrentDirectory(), kHostFilesOnly);
}

// The reports before one that ends the run wait in its batch: they are put
// in place and marked first, then the end goes on.
TEST(ScanControlFile, AReportThatEndsTheRunEndsItAfterTheReportsBeforeItInItsBatch) {
  ScanTree host;
  const std::string first = MakeRecord({.number = 1});
  const std::string second = MakeRecord({.number = 2});
  const std::string unreadable = MakeRecord({.number = 3});
  host.WriteControl(first + second + unreadable);
  host.WriteMessage("00001.MSG", kReport);
  host.WriteMessage("00002.MSG", kReport);
  // A directory with the message file's name cannot be read as a file, which makes the third
  // report fail while the first two are fine.
  host.tree.MakeDirectory("BASE/GTMSGS/00003.MSG");

  const std::optional<ProgramEnd> end = host.Scan();
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->exitCode, 1);
  EXPECT_NE(end->line.find("The message file 00003.MSG does not exist!"), std::string::npos)
      << end->line;
  EXPECT_EQ(host.Message("00001.MSG"), kRebuiltReport);
  EXPECT_EQ(host.Message("00002.MSG"), kRebuiltReport);
  // Only the two finished reports carry the mark; the third record keeps its subject, so the next
  // run will try that message again.
  EXPECT_EQ(host.Control(), WithSubject(first, "ECHOMAIL REPORT (NT)") +
                                WithSubject(second, "ECHOMAIL REPORT (NT)") + unreadable);
  // The folder lists the same three names as before, so no half-made copy of a message is left
  // beside them.
  EXPECT_EQ(host.tree.Names("BASE/GTMSGS"),
            (std::vector<std::string>{"00001.MSG", "00002.MSG", "00003.MSG"}));
}

TEST(ScanControlFile, BuildsTheTablesOnceAtTheFirstSelectedReport) {
  ScanTree host;
  // The first record is not selected, so the tables must wait for the second one, and the third
  // must use what the second had built.
  host.WriteControl(MakeRecord({.subject = "Hello"}) + MakeRecord({.number = 1}) +
                    MakeRecord({.number = 2}));
  host.WriteMessage("00001.MSG", kReport);
  host.WriteMessage("00002.MSG", kReport);
  ASSERT_FALSE(host.Scan());
  EXPECT_EQ(host.results.size(), 2u);
  EXPECT_EQ(host.TablesBuilt(), 1);
  // The size is asserted first because the next line indexes the list. Entry 0 is the search for
  // records, so the tables come directly after it.
  ASSERT_GE(host.progress.statuses.size(), 2u);
  EXPECT_EQ(host.progress.statuses[1], "Reading echomail dates into memory");
}

TEST(ScanControlFile, OnlyMarksTheRecordOfAReportRebuiltBefore) {
  struct Case {
    const char* name;
    std::string headerText;  // VANTREL.TXT; empty: none
  };
  // A header line whose first word is "Conferences" stands in front of the
  // rebuilt table: it must not be taken for the opening line of a table
  // still to be rebuilt.
  const std::vector<Case> cases = {
      {"without VANTREL.TXT", ""},
      {"VANTREL.TXT with a line beginning Conferences",
       Dos("Conferences of this board are listed below\n(ask the sysop for more)\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanTree host;
    std::set<std::string> hostFiles = kHostFilesOnly;
    if (!c.headerText.empty()) {
      host.tree.Write("VANTREL.TXT", c.headerText);
      // VANTREL.TXT belongs to the host, so it joins the names that may stand in the current
      // directory.
      hostFiles.insert("VANTREL.TXT");
    }
    const std::string rebuilt = c.headerText + kRebuiltReport;
    const std::string record = MakeRecord({});
    host.WriteControl(record);
    host.WriteMessage("00012.MSG", kReport);
    ASSERT_FALSE(host.Scan());
    // The rest of the case starts from a message already rebuilt; if it is not, the checks below
    // would mean nothing, hence the assert.
    ASSERT_EQ(host.Message("00012.MSG"), rebuilt);

    // As after a stop between the replace and the control record, or a
    // crash that lost the mark: the file is only marked, never written
    // again (its modification time, set back here, stays).
    host.WriteControl(record);
    const std::filesystem::path message =
        testing::FileSystemPath(host.tree.Path("BASE/GTMSGS/00012.MSG"));
    // A whole day back is far more than the coarsest file time, so even a rewrite with the same
    // bytes would show as a newer time.
    const auto setBack = std::filesystem::last_write_time(message) - std::chrono::hours(24);
    std::filesystem::last_write_time(message, setBack);
    ASSERT_FALSE(host.Scan());
    EXPECT_EQ(host.Message("00012.MSG"), rebuilt);
    EXPECT_EQ(std::filesystem::last_write_time(message), setBack);
    EXPECT_EQ(host.Control(), WithSubject(record, "ECHOMAIL REPORT (NT)"));
    EXPECT_EQ(Describe(host.results),
              std::vector<std::string>{"00012.MSG record 0 message 12: already rebuilt"});
    EXPECT_EQ(ScanTree::CurrentDirectory(), hostFiles);

    // A second run over the marked record changes nothing.
    ASSERT_FALSE(host.Scan());
    EXPECT_EQ(host.Message("00012.MSG"), rebuilt);
    EXPECT_EQ(host.Control(), WithSubject(record, "ECHOMAIL REPORT (NT)"));
    // Now the mark in the subject keeps the record from being selected at all, so there is no
    // result, whereas the run before still reported "already rebuilt".
    EXPECT_TRUE(host.results.empty());
  }
}

TEST(ScanControlFile, ShowsEachStepsStatusBeforeItRuns) {
  const std::string looking = "Looking for MESSAGE.CTL entries to process";
  const std::string reading = "Reading echomail dates into memory";
  const std::string copying = "Copying .MES file to work area";
  const std::string extracting = "Extracting section to work with";
  const std::string rewriting = "Re-writing MESSAGE.CTL entry";
  struct Case {
    const char* name;
    std::string section;  // the message in section 1 of 00002.MES
    std::vector<std::string> statuses;
  };
  // A finished report goes back to the search status. One rebuilt before skips the three
  // rebuilding steps but still has its record rewritten; a message without a table skips the
  // record as well.
  const std::vector<Case> cases = {
      {"a report to rebuild",
       kReport,
       {looking, reading, copying, extracting, "Processing extracted section",
        "Re-building .MES file", "Deleting work files and replacing .MES file", rewriting,
        looking}},
      {"a report rebuilt before",
       kRebuiltReport,
       {looking, reading, copying, extracting, rewriting, looking}},
      {"a message without a conference table",
       Dos("A letter\n"),
       {looking, reading, copying, extracting, looking}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanTree host("16");
    // The file starts with the marker of section 1 and has no section 0, so the section must be
    // found by the number in its marker and not by its position.
    host.WriteMessage("00002.MES", Dos("\x18SOM1\n") + c.section);
    host.WriteControl(MakeRecord({.number = 12}));
    ASSERT_FALSE(host.Scan());
    EXPECT_EQ(host.progress.statuses, c.statuses);
  }
}

TEST(ScanControlFile, Gt16RewritesOnlyTheReportSection) {
  ScanTree host("16");
  const std::string front = Dos("\x18SOM0\nfirst message\n\x18SOM1\n");
  // The text behind the report holds 1000 characters without a line end and then a Ctrl-Z; both
  // must be copied through, as neither a long line nor an end-of-file mark may cut the other
  // messages short.
  const std::string back = Dos("\x18SOM2\nthird message\n") + std::string(1000, 'q') + "\x1a\r\n";
  host.WriteMessage("00002.MES", front + kReport + back);
  const std::string record = MakeRecord({.number = 12});
  host.WriteControl(record);

  ASSERT_FALSE(host.Scan());
  // The rebuilt section is longer than the old one, so the sections behind it have to move;
  // comparing the whole file shows that they did so unchanged.
  EXPECT_EQ(host.Message("00002.MES"), front + kRebuiltReport + back);
  // The rebuilt section is recognised inside its file too.
  host.WriteControl(record);
  ASSERT_FALSE(host.Scan());
  EXPECT_EQ(host.Message("00002.MES"), front + kRebuiltReport + back);
  EXPECT_EQ(host.Control(), WithSubject(record, "ECHOMAIL REPORT (NT)"));
  // The report is recognised by the text of its section, since the record was put back without its
  // mark before this scan.
  EXPECT_EQ(Describe(host.results),
            std::vector<std::string>{"00002.MES record 0 message 12: already rebuilt"});
  EXPECT_EQ(ScanTree::CurrentDirectory(), kHostFilesOnly);
}

}  // namespace
}  // namespace vantrel
