// Tests of the message control scan: which control records are selected,
// how a processed record is written back, and the road of one report
// through the pipeline.
#include "report/control_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/program_end.h"
#include "platform/run_lock.h"
#include "platform/screen.h"
#include "report/report_job.h"
#include "support/text.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::Dos;
using testing::EndOf;
using testing::FixedDate;
using testing::ScopedEnv;
using testing::TempTree;

// Bytes that stand in the uninterpreted parts of every test record, so that
// a write that touches them shows.
constexpr std::uint8_t kFiller = 0xA5;

struct RecordFields {
  std::uint16_t number = 12;
  std::string firstName = "NETMAIL SYSTEM";
  std::string secondName = "SYSOP";
  std::string subject = "ECHOMAIL REPORT";
  std::uint8_t flags = 0;
  std::uint8_t firstByte = 0;
};

// A field holds the text and, when there is room, a NUL; the rest of it
// keeps the filler.
void PutField(RecordBytes& bytes, std::size_t offset, const std::string& text) {
  for (std::size_t i = 0; i < text.size() && i < ControlRecord::kFieldWidth; ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>(text[i]);
  }
  if (text.size() < ControlRecord::kFieldWidth) bytes[offset + text.size()] = 0;
}

std::string MakeRecord(const RecordFields& fields) {
  RecordBytes bytes;
  bytes.fill(kFiller);
  bytes[0] = fields.firstByte;
  bytes[1] = static_cast<std::uint8_t>(fields.number & 0xFF);
  bytes[2] = static_cast<std::uint8_t>(fields.number >> 8);
  PutField(bytes, ControlRecord::kFirstNameOffset, fields.firstName);
  PutField(bytes, ControlRecord::kSecondNameOffset, fields.secondName);
  PutField(bytes, ControlRecord::kSubjectOffset, fields.subject);
  bytes[ControlRecord::kFlagsOffset] = fields.flags;
  return std::string(bytes.begin(), bytes.end());
}

// The record after the rewrite: only the subject up to its new NUL differs.
std::string WithSubject(std::string record, const std::string& subject) {
  record.replace(ControlRecord::kSubjectOffset, subject.size() + 1, subject + '\0');
  return record;
}

// A GT15 host tree with one routed echo and an empty message base; echo
// names are not shown, so no echo list is needed.
struct ScanTree {
  explicit ScanTree(std::string_view version = "15") {
    settings.hostVersion = version;
    settings.messageExt = version == "16" ? ".MES" : ".MSG";
    settings.messageBase = tree.root() + "/BASE";
    settings.gtPath = tree.root();
    settings.routingFileName = "ROUTING.BBS";
    settings.dayLimit = "14";
    settings.mailDrive = "M";
    settings.net = "123";
    settings.node = "045";
    options.showEchoNames = false;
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
  std::optional<ProgramEnd> Scan() {
    return EndOf([&] { ScanControlFile(job); });
  }

  TempTree tree;
  ScopedEnv drive{"VANTREL_DRIVE_M", tree.root()};
  FixedDate date{1994, 6, 1};
  Settings settings;
  RunOptions options;
  ReportJob job{settings, options};
};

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

TEST(ScanControlFile, SelectsUnprocessedReportsAndMarksOnlyTheirSubjects) {
  struct Case {
    const char* name;
    RecordFields fields;
    std::string newSubject;  // empty: not selected
  };
  const std::string noNul(ControlRecord::kFieldWidth, 'N');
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanTree host;
    // The record in question stands between two that are never selected.
    const std::string before = MakeRecord({.number = 11, .firstByte = 2});
    const std::string record = MakeRecord(c.fields);
    const std::string after = MakeRecord({.number = 13, .flags = 0x30});
    host.WriteControl(before + record + after);
    host.WriteMessage("00012.MSG", kReport);

    ASSERT_FALSE(host.Scan());
    if (c.newSubject.empty()) {
      EXPECT_EQ(host.Control(), before + record + after);
      EXPECT_EQ(host.Message("00012.MSG"), kReport);
      EXPECT_FALSE(host.job.routeTableBuilt);
    } else {
      EXPECT_EQ(host.Control(), before + WithSubject(record, c.newSubject) + after);
      EXPECT_EQ(host.Message("00012.MSG"), kRebuiltReport);
    }
    EXPECT_EQ(host.job.controlIndex, 3);
    EXPECT_FALSE(host.tree.Exists("WORK.MSG"));
    EXPECT_FALSE(host.tree.Exists("EXTRACT.MSG"));
    EXPECT_FALSE(host.tree.Exists("Final.MSG"));
  }
}

TEST(ScanControlFile, ReadsMessageNumbersAboveThirtyTwoThousandAsUnsigned) {
  ScanTree host;
  const std::string record = MakeRecord({.number = 40000});
  host.WriteControl(record);
  host.WriteMessage("40000.MSG", kReport);
  ASSERT_FALSE(host.Scan());
  EXPECT_EQ(host.Message("40000.MSG"), kRebuiltReport);
  EXPECT_EQ(host.Control(), WithSubject(record, "ECHOMAIL REPORT (NT)"));
}

TEST(ScanControlFile, HandlesWholeRecordsThenStopsOnAShortOne) {
  ScanTree host;
  const std::string first = MakeRecord({.number = 1});
  const std::string second = MakeRecord({.number = 2});
  const std::string rest(44, '\x5A');
  host.WriteControl(first + second + rest);
  host.WriteMessage("00001.MSG", kReport);
  host.WriteMessage("00002.MSG", kReport);

  const auto end = host.Scan();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kRuntimeError);
  EXPECT_EQ(end->exitCode, kDiskReadError);
  EXPECT_EQ(host.job.controlTotal, 2);
  EXPECT_EQ(host.job.controlIndex, 3);
  EXPECT_EQ(host.Control(), WithSubject(first, "ECHOMAIL REPORT (NT)") +
                                WithSubject(second, "ECHOMAIL REPORT (NT)") + rest);
  EXPECT_EQ(host.Message("00001.MSG"), kRebuiltReport);
  EXPECT_EQ(host.Message("00002.MSG"), kRebuiltReport);
}

TEST(ScanControlFile, EmptyControlFileChangesNothing) {
  ScanTree host;
  host.WriteControl("");
  ASSERT_FALSE(host.Scan());
  EXPECT_EQ(host.job.controlIndex, 0);
  EXPECT_EQ(host.Control(), "");
  EXPECT_FALSE(host.job.routeTableBuilt);
}

TEST(ScanControlFile, EndsWithoutAControlFile) {
  ScanTree host;
  const auto end = host.Scan();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kFatal);
  EXPECT_EQ(end->line, "You don't appear to have a MESSAGE.CTL in " + host.tree.root() + "/BASE");
}

TEST(ScanControlFile, EndsBeforeWritingWhenAnotherRunHoldsTheControlFile) {
  for (RunLockMode other : {RunLockMode::kExclusive, RunLockMode::kShared}) {
    SCOPED_TRACE(other == RunLockMode::kExclusive ? "exclusive" : "shared");
    ScanTree host;
    const std::string control = MakeRecord({.number = 1});
    host.WriteControl(control);
    host.WriteMessage("00001.MSG", kReport);
    auto otherFile = RecordFile::TryOpen(host.tree.Path("BASE/MESSAGE.CTL"));
    ASSERT_TRUE(otherFile && RunLock::Take("MESSAGE.CTL", *otherFile, other));

    const auto end = host.Scan();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, EndKind::kFatal);
    EXPECT_EQ(end->line, "MESSAGE.CTL is in use by another Vantrel run");
    EXPECT_EQ(host.Control(), control);
    EXPECT_EQ(host.Message("00001.MSG"), kReport);
    EXPECT_FALSE(host.job.routeTableBuilt);
  }
}

TEST(ScanControlFile, EndsWithoutAMessageBaseBeforeOpeningAnything) {
  ScanTree host;
  host.settings.messageBase = "";
  const auto end = host.Scan();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kFatal);
  EXPECT_EQ(end->line, "You don't appear to have a MESSAGE.CTL in ");
  EXPECT_FALSE(host.job.controlFile);
}

TEST(ScanControlFile, UnknownHostVersionStopsOnlyAtTheFirstSelectedReport) {
  ScanTree host("");
  host.settings.messageExt = ".MSG";
  const std::string skipped = MakeRecord({.subject = "Hello"});
  host.WriteControl(skipped);
  ASSERT_FALSE(host.Scan());

  const std::string report = MakeRecord({});
  host.WriteControl(skipped + report);
  host.WriteMessage("00012.MSG", kReport);
  const auto end = host.Scan();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kFatal);
  EXPECT_EQ(end->line, "Unknown host version in VANTREL.CNF, please run \"Vantrel setup\"");
  EXPECT_TRUE(host.job.routeTableBuilt);
  EXPECT_EQ(host.Control(), skipped + report);
  EXPECT_EQ(host.Message("00012.MSG"), kReport);
  EXPECT_FALSE(host.tree.Exists("WORK.MSG"));
}

TEST(ScanControlFile, LeavesAnIncompleteReportAsItIsAndGoesOn) {
  ScanTree host;
  const std::string incomplete = MakeRecord({.number = 1});
  const std::string complete = MakeRecord({.number = 2});
  host.WriteControl(incomplete + complete);
  const std::string letter = Dos("A letter\nConferences are fun\nbut this has no end\n");
  host.WriteMessage("00001.MSG", letter);
  host.WriteMessage("00002.MSG", kReport);

  ASSERT_FALSE(host.Scan());
  EXPECT_EQ(host.Message("00001.MSG"), letter);
  EXPECT_EQ(host.Message("00002.MSG"), kRebuiltReport);
  EXPECT_EQ(host.Control(), incomplete + WithSubject(complete, "ECHOMAIL REPORT (NT)"));
  EXPECT_EQ(host.job.closingLines,
            std::vector<std::string>{"Left unchanged: 00001.MSG (no conference table)"});
  EXPECT_FALSE(host.tree.Exists("WORK.MSG"));
  EXPECT_FALSE(host.tree.Exists("EXTRACT.MSG"));
}

TEST(ScanControlFile, OnlyMarksTheRecordOfAReportRebuiltBefore) {
  ScanTree host;
  const std::string record = MakeRecord({});
  host.WriteControl(record);
  host.WriteMessage("00012.MSG", kReport);
  ASSERT_FALSE(host.Scan());
  ASSERT_EQ(host.Message("00012.MSG"), kRebuiltReport);

  // As after a stop between the replace and the control record.
  host.WriteControl(record);
  ASSERT_FALSE(host.Scan());
  EXPECT_EQ(host.Message("00012.MSG"), kRebuiltReport);
  EXPECT_EQ(host.Control(), WithSubject(record, "ECHOMAIL REPORT (NT)"));
  EXPECT_FALSE(host.tree.Exists("WORK.MSG"));
  EXPECT_FALSE(host.tree.Exists("EXTRACT.MSG"));

  // A second run over the marked record changes nothing.
  ASSERT_FALSE(host.Scan());
  EXPECT_EQ(host.Message("00012.MSG"), kRebuiltReport);
  EXPECT_EQ(host.Control(), WithSubject(record, "ECHOMAIL REPORT (NT)"));
}

// Collects the status line each time it changes.
class StatusRecorder : public ScreenSink {
 public:
  StatusRecorder() { SetScreenSink(this); }
  ~StatusRecorder() override { SetScreenSink(nullptr); }

  void Present(const Screen& screen) override {
    std::string text;
    for (int column = 11; column <= 68; ++column) {
      text += static_cast<char>(screen.At(column, 9).character);
    }
    text = Strip(text, 'B', ' ');
    if (!text.empty() && (texts.empty() || texts.back() != text)) texts.push_back(text);
  }
  void Pause(int) override {}

  std::vector<std::string> texts;
};

TEST(ScanControlFile, ShowsEachStepsStatusBeforeItRuns) {
  ScanTree host("16");
  host.WriteMessage("00002.MES", Dos("\x18SOM1\n") + kReport);
  host.WriteControl(MakeRecord({.number = 12}));
  TheScreen().Reset();
  StatusRecorder recorder;
  ASSERT_FALSE(host.Scan());
  EXPECT_EQ(recorder.texts, (std::vector<std::string>{
                                "Looking for MESSAGE.CTL entries to process",
                                "Reading echomail dates into memory",
                                "Copying .MES file to work area",
                                "Extracting section to work with",
                                "Processing extracted section",
                                "Re-building .MES file",
                                "Deleting work files and replacing .MES file",
                                "Re-writing MESSAGE.CTL entry",
                                "Looking for MESSAGE.CTL entries to process",
                            }));
}

TEST(ScanControlFile, Gt16RewritesOnlyTheReportSection) {
  ScanTree host("16");
  const std::string front = Dos("\x18SOM0\nfirst message\n\x18SOM1\n");
  const std::string back = Dos("\x18SOM2\nthird message\n") + std::string(1000, 'q') + "\x1a\r\n";
  host.WriteMessage("00002.MES", front + kReport + back);
  const std::string record = MakeRecord({.number = 12});
  host.WriteControl(record);

  ASSERT_FALSE(host.Scan());
  EXPECT_EQ(host.Message("00002.MES"), front + kRebuiltReport + back);
  // The rebuilt section is recognised inside its file too.
  host.WriteControl(record);
  ASSERT_FALSE(host.Scan());
  EXPECT_EQ(host.Message("00002.MES"), front + kRebuiltReport + back);
  EXPECT_EQ(host.Control(), WithSubject(record, "ECHOMAIL REPORT (NT)"));
  EXPECT_FALSE(host.tree.Exists("WORK.MES"));
  EXPECT_FALSE(host.tree.Exists("EXTRACT.MES"));
  EXPECT_FALSE(host.tree.Exists("Final.MES"));
}

}  // namespace
}  // namespace vantrel
