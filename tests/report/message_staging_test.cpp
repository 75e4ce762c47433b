// Tests of the message staging: message numbering, the Work and Extract
// copies, the outcome decisions and the safe replace of the message file.
#include "report/message_staging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "report/report_job.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::Dos;
using testing::EndOf;
using testing::TempTree;

// A host tree with an empty message base and a job for one report message.
struct StagingTree {
  // Any version but "16" gets .MSG, so the tests can also build a host with an unknown version.
  explicit StagingTree(std::string_view version) {
    settings.hostVersion = version;
    settings.messageExt = version == "16" ? ".MES" : ".MSG";
    settings.messageBase = tree.root() + "/BASE";
    settings.net = "123";
    settings.node = "045";
    tree.MakeDirectory("BASE/GTMSGS");
  }
  // Stores the number low byte first in bytes 1 and 2 of the control record: 40000 is 0x9C40, so
  // byte 1 becomes 0x40 and byte 2 becomes 0x9C.
  void SetMessageNumber(std::uint16_t number) {
    job.controlRecord.bytes[1] = static_cast<std::uint8_t>(number & 0xFF);
    job.controlRecord.bytes[2] = static_cast<std::uint8_t>(number >> 8);
  }
  void WriteMessage(std::string_view name, std::string_view bytes) {
    tree.Write("BASE/GTMSGS/" + std::string(name), bytes);
  }

  TempTree tree;
  Settings settings;
  RunOptions options;
  // Must stay below settings and options, because members are made in the order of their
  // declaration and the job is built from both. The constructor's body fills settings after that,
  // so the tests depend on the job seeing later changes to it.
  ReportJob job{settings, options};
};

// A report table that classifies and rebuilds normally.
const std::string kReportLines =
    Dos("From the link 123/001\n"
        "Conferences available from 123/001:\n"
        " Status  Tag      Description\n"
        "        EABCDEF  An echo\n"
        "Conferences total: 1 listed\n");

// The same table after a rebuild for 123/045.
const std::string kRebuiltLines =
    Dos("From the link 123/001\n"
        "Conferences Available at 123/045:\n"
        "\n"
        "                                                                      Day\n"
        " Status Echo ID        Description                     Source   Last  Old\n"
        " ====== =======        ===========                     =======  ====  ===\n"
        "\n"
        "Conferences total: 1 listed\n");

// With one message to a file, the number padded to five digits is the file name. 40000 and 65535
// lie above the signed 16-bit range and would come out negative if the two bytes were read as a
// signed number.
TEST(StageMessageFile, Gt15TakesTheMessageNumberAsItIs) {
  struct Case {
    std::uint16_t number;
    std::string fileName;
  };
  for (const Case& c : std::vector<Case>{{12, "00012.MSG"},
                                         {1234, "01234.MSG"},
                                         {32767, "32767.MSG"},
                                         {40000, "40000.MSG"},
                                         {65535, "65535.MSG"}}) {
    SCOPED_TRACE(c.number);
    StagingTree host("15");
    host.WriteMessage(c.fileName, Dos("message " + c.fileName + "\n"));
    host.SetMessageNumber(c.number);
    // A value set beforehand that must survive, as a GT15 message has no section to work out.
    host.job.sectionNumber = 7;
    StageMessageFile(host.job);
    EXPECT_EQ(host.job.fileNumber, c.number);
    EXPECT_EQ(host.job.fileNumberText + ".MSG", c.fileName);
    EXPECT_EQ(host.job.sectionNumber, 7);
    EXPECT_EQ(host.tree.Read("WORK.MSG"), Dos("message " + c.fileName + "\n"));
  }
}

// The file is (number + 9) / 10 and the section (number + 9) % 10. Message 12 gives 21, so file 2
// and section 1; message 10 gives 19, so file 1 and section 9.
TEST(StageMessageFile, Gt16PutsTenMessagesIntoEachFile) {
  struct Case {
    std::uint16_t number;
    std::string fileName;
    int section;
  };
  // The ends of the range matter here. Number 0 gives file 0 and section 9. For 65535 the sum is
  // 65544, which no longer fits 16 bits: it must give file 6554 and section 4, where a wrapped sum
  // of 8 would give file 0 and section 8.
  for (const Case& c : std::vector<Case>{{1, "00001.MES", 0},
                                         {9, "00001.MES", 8},
                                         {10, "00001.MES", 9},
                                         {11, "00002.MES", 0},
                                         {12, "00002.MES", 1},
                                         {20, "00002.MES", 9},
                                         {0, "00000.MES", 9},
                                         {40000, "04000.MES", 9},
                                         {65535, "06554.MES", 4}}) {
    SCOPED_TRACE(c.number);
    StagingTree host("16");
    host.WriteMessage(c.fileName, Dos("file " + c.fileName + "\n"));
    host.SetMessageNumber(c.number);
    StageMessageFile(host.job);
    EXPECT_EQ(host.job.fileNumberText + ".MES", c.fileName);
    EXPECT_EQ(host.job.sectionNumber, c.section);
    EXPECT_EQ(host.tree.Read("WORK.MES"), Dos("file " + c.fileName + "\n"));
  }
}

TEST(StageMessageFile, CarriesLongLinesCtrlZAndAnUnendedLastLineWhole) {
  StagingTree host("15");
  const std::string longLine(1000, 'x');
  // The literal is split after \x1a because a hex escape takes in every hex digit that follows,
  // and "after" begins with two of them.
  host.WriteMessage("00012.MSG", "first\r\n" + longLine + "\r\nbefore\x1a" + "after\r\nlast");
  host.SetMessageNumber(12);
  StageMessageFile(host.job);
  // The copy differs from the source in one place: the unended last line gains its CR LF. The
  // Ctrl-Z neither ends the file nor is dropped.
  EXPECT_EQ(host.tree.Read("WORK.MSG"),
            "first\r\n" + longLine + "\r\nbefore\x1a" + "after\r\nlast\r\n");
}

TEST(StageMessageFile, EndsWhenTheMessageFileIsMissing) {
  StagingTree host("15");
  host.SetMessageNumber(12);
  // EndOf hands back the ending that the call raised, so its kind and its line can be checked.
  const auto end = EndOf([&] { StageMessageFile(host.job); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kFatal);
  EXPECT_EQ(end->line, "The message file 00012.MSG does not exist!");
  EXPECT_FALSE(host.tree.Exists("WORK.MSG"));
}

TEST(StageMessageFile, EndsOnAnUnknownHostVersionBeforeWritingAnything) {
  // "1" is the beginning of both known versions, so a comparison of less than the whole text would
  // let it through.
  for (const char* version : {"", "17", "1"}) {
    SCOPED_TRACE(version);
    StagingTree host(version);
    host.settings.messageExt = ".MSG";
    // The message file is there, so the ending can come from the version and not from a missing
    // file.
    host.WriteMessage("00012.MSG", kReportLines);
    host.SetMessageNumber(12);
    const auto end = EndOf([&] { StageMessageFile(host.job); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, EndKind::kFatal);
    EXPECT_EQ(end->line, "Unknown host version in VANTREL.CNF, please run \"Vantrel setup\"");
    EXPECT_FALSE(host.tree.Exists("WORK.MSG"));
  }
}

// A GT16 message file: section 0, section 1 (message 12, the report) and
// section 2. Section 0 carries a marker of section 1 further right, and
// section 1 carries the start of a marker inside a line, neither of which
// counts.
const std::string kSectionZero =
    Dos("\x18SOM0\n"
        "first message\n"
        " \x18SOM1 is no marker\n");
// The text of section 1 without its marker line, which each test writes in its own form. It holds
// an opening and a closing line, so an extract of it alone is a complete table.
const std::string kSectionOneLines =
    Dos("From the link 123/001\n"
        "Conferences available from 123/001:\n"
        "\n"
        "        EABCDEF  An echo with x\x18SOM inside\n"
        "Conferences total: 1 listed\n");
// Its marker line also ends section 1, and the extract keeps that line.
const std::string kSectionTwo =
    Dos("\x18SOM2\n"
        "third message\n");

// Message 12 is section 1 of file 2. Its marker counts although more text follows on the line, and
// the extract begins on the line after it. The indented marker in section 0 must not start the
// extract early, nor the one inside an echo's description end it.
TEST(ExtractSection, Gt16TakesTheSectionUpToAndIncludingTheNextMarker) {
  StagingTree host("16");
  host.WriteMessage("00002.MES",
                    kSectionZero + Dos("\x18SOM1 and more\n") + kSectionOneLines + kSectionTwo);
  host.SetMessageNumber(12);
  StageMessageFile(host.job);
  ExtractSection(host.job);
  EXPECT_EQ(host.tree.Read("EXTRACT.MES"), kSectionOneLines + Dos("\x18SOM2\n"));
  EXPECT_EQ(host.job.outcome, ReportOutcome::kRebuild);
  EXPECT_TRUE(host.job.closingLines.empty());
}

// Message 20 is section 9 of file 2. No marker follows, so the end of the file closes the section,
// and sections 1 to 8 need not exist for 9 to be found. The CR LF after "tail" comes from the
// staging copy.
TEST(ExtractSection, Gt16LastSectionRunsToTheEndOfTheFile) {
  StagingTree host("16");
  host.WriteMessage("00002.MES", kSectionZero + Dos("\x18SOM9\n") + kSectionOneLines + "tail");
  host.SetMessageNumber(20);
  StageMessageFile(host.job);
  ExtractSection(host.job);
  EXPECT_EQ(host.tree.Read("EXTRACT.MES"), kSectionOneLines + "tail\r\n");
  EXPECT_EQ(host.job.outcome, ReportOutcome::kRebuild);
}

// GT15 has no sections, so Extract equals Work byte for byte. The long line and the Ctrl-Z after
// the closing line change neither the copies nor the decision.
TEST(ExtractSection, Gt15CopiesTheWholeMessageWithoutLoss) {
  StagingTree host("15");
  const std::string message = kReportLines + std::string(1000, 'y') + "\x1az\r\n";
  host.WriteMessage("00012.MSG", message);
  host.SetMessageNumber(12);
  StageMessageFile(host.job);
  ExtractSection(host.job);
  EXPECT_EQ(host.tree.Read("EXTRACT.MSG"), message);
  EXPECT_EQ(host.tree.Read("WORK.MSG"), message);
  EXPECT_EQ(host.job.outcome, ReportOutcome::kRebuild);
}

// Runs the decisions through the real files: the message is staged, extracted and judged by what
// the job then holds.
TEST(ExtractSection, DecidesWhatBecomesOfTheReport) {
  struct Case {
    const char* name;
    std::string message;
    ReportOutcome outcome;
  };
  const std::vector<Case> cases = {
      {"a normal table", kReportLines, ReportOutcome::kRebuild},
      {"the closing line right after the opening line",
       Dos("Conferences available:\nConferences total: 0\n"), ReportOutcome::kRebuild},
      {"the opening line after leading blanks", Dos("  Conferences here\n  x\nConferences\n"),
       ReportOutcome::kRebuild},
      {"no opening line", Dos("Just a letter\nconferences in lower case\n"),
       ReportOutcome::kLeaveUnchanged},
      {"no closing line", Dos("Conferences available:\n        EABCDEF  An echo\n"),
       ReportOutcome::kLeaveUnchanged},
      {"Conferences only glued to more text", Dos("Conferences:\nx\nConferences:\n"),
       ReportOutcome::kLeaveUnchanged},
      {"the rebuilt layout", kRebuiltLines, ReportOutcome::kAlreadyRebuilt},
      {"the rebuilt layout for another address",
       Dos("Conferences Available at 123/046:\n\n"
           "                                                                      Day\n"
           " Status Echo ID        Description                     Source   Last  Old\n"
           " ====== =======        ===========                     =======  ====  ===\n"
           "Conferences total: 1\n"),
       ReportOutcome::kRebuild},
      {"the rebuilt opening line without the headings",
       Dos("Conferences Available at 123/045:\n\n        EABCDEF  An echo\nConferences total: 1\n"),
       ReportOutcome::kRebuild},
      {"the headings without the empty line",
       Dos("Conferences Available at 123/045:\n"
           "                                                                      Day\n"
           " Status Echo ID        Description                     Source   Last  Old\n"
           " ====== =======        ===========                     =======  ====  ===\n"
           "Conferences total: 1\n"),
       ReportOutcome::kRebuild},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StagingTree host("15");
    host.WriteMessage("00012.MSG", c.message);
    host.SetMessageNumber(12);
    StageMessageFile(host.job);
    ExtractSection(host.job);
    EXPECT_EQ(host.job.outcome, c.outcome);
    // An unchanged report leaves one closing line with the file and the reason. For the other two
    // outcomes extraction adds none.
    if (c.outcome == ReportOutcome::kLeaveUnchanged) {
      EXPECT_EQ(host.job.closingLines,
                std::vector<std::string>{"Left unchanged: 00012.MSG (no conference table)"});
    } else {
      EXPECT_TRUE(host.job.closingLines.empty());
    }
  }
}

// The complete table stands after the marker of section 2, so it belongs to another message and
// must not lead to a rebuild. The reason given names the absent section, unlike that for a section
// without a table.
TEST(ExtractSection, Gt16FileWithoutTheOwnSectionIsLeftUnchanged) {
  StagingTree host("16");
  host.WriteMessage("00002.MES", kSectionZero + kSectionTwo + kReportLines);
  host.SetMessageNumber(12);
  StageMessageFile(host.job);
  ExtractSection(host.job);
  EXPECT_EQ(host.job.outcome, ReportOutcome::kLeaveUnchanged);
  EXPECT_EQ(host.job.closingLines,
            std::vector<std::string>{"Left unchanged: 00002.MES (no section 1)"});
}

// Each call finds one of the two files and not the other, so an absent file must not end the run.
// The final file is not a staging file and stays.
TEST(RemoveStagingFiles, RemovesTheWorkAndExtractFilesThatExist) {
  StagingTree host("15");
  host.tree.Write("WORK.MSG", "w");
  host.tree.Write("Final.MSG", "f");
  RemoveStagingFiles(host.job);
  EXPECT_FALSE(host.tree.Exists("WORK.MSG"));
  EXPECT_TRUE(host.tree.Exists("Final.MSG"));
  host.tree.Write("EXTRACT.MSG", "e");
  RemoveStagingFiles(host.job);
  EXPECT_FALSE(host.tree.Exists("EXTRACT.MSG"));
}

// The state between the rebuild and the replace: the three work files and
// the old message file.
const std::string kOldMessage = Dos("old message\n");
// The long line and the lone Ctrl-Z line show whether the replace carries bytes as they are.
const std::string kFinal = Dos("new message\n") + std::string(1000, 'z') + "\r\n\x1a\r\n";

// Mode 0640 differs from the 0644 a new file gets under the common umask 022, so lost permissions
// would show. The file number is set by hand because no staging has run to derive it.
void PrepareReplace(StagingTree& host) {
  host.WriteMessage("00012.MSG", kOldMessage);
  ::chmod(host.tree.Path("BASE/GTMSGS/00012.MSG").c_str(), 0640);
  host.tree.Write("WORK.MSG", kOldMessage);
  host.tree.Write("EXTRACT.MSG", kOldMessage);
  host.tree.Write("FINAL.MSG", kFinal);
  host.job.fileNumberText = "00012";
}

// The directory's order is unspecified and the names are not sorted, so compare the result as it
// is with lists of at most one name.
std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(ReplaceMessageFile, WritesTheFinalFileOverTheMessageKeepingItsPermissions) {
  StagingTree host("15");
  PrepareReplace(host);
  ReplaceMessageFile(host.job);
  EXPECT_EQ(host.tree.Read("BASE/GTMSGS/00012.MSG"), kFinal);
  struct stat info {};
  ASSERT_EQ(::stat(host.tree.Path("BASE/GTMSGS/00012.MSG").c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permission bits with setuid, setgid and
  // sticky.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // A single name also proves that no temporary file stays beside the message.
  EXPECT_EQ(NamesIn(host.tree.Path("BASE/GTMSGS")), std::vector<std::string>{"00012.MSG"});
  EXPECT_FALSE(host.tree.Exists("WORK.MSG"));
  EXPECT_FALSE(host.tree.Exists("EXTRACT.MSG"));
  EXPECT_FALSE(host.tree.Exists("FINAL.MSG"));
}

// A first run without a failure counts the file operations of a replace. Then each of them, from 1
// to that count, fails once on a fresh tree, so a step added to the replace is covered without a
// change here.
TEST(ReplaceMessageFile, AFailureAtAnyFileOperationLeavesTheMessageWhole) {
  std::int64_t operations = 0;
  {
    StagingTree host("15");
    PrepareReplace(host);
    // Resetting after the preparation keeps its own file operations out of the count.
    ResetFileOperationCount();
    ReplaceMessageFile(host.job);
    operations = FileOperationCount();
  }
  // With a count of 0 the loop would not run and the test would pass without testing anything.
  ASSERT_GT(operations, 0);
  for (std::int64_t failing = 1; failing <= operations; ++failing) {
    SCOPED_TRACE(failing);
    StagingTree host("15");
    PrepareReplace(host);
    // The reset comes first so that `failing` is counted from the replace's own first operation.
    ResetFileOperationCount();
    FailFileOperationForTesting(failing);
    const auto end = EndOf([&] { ReplaceMessageFile(host.job); });
    // Switched off before the checks, which read files themselves, and before the next round
    // prepares its tree.
    FailFileOperationForTesting(0);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, EndKind::kRuntimeError);
    const std::string message = host.tree.Read("BASE/GTMSGS/00012.MSG");
    // Which of the two it is depends on whether the failure came before or after the new file took
    // the old one's place. A mixture or a cut-off file is what must not occur.
    EXPECT_TRUE(message == kOldMessage || message == kFinal);
    EXPECT_EQ(NamesIn(host.tree.Path("BASE/GTMSGS")), std::vector<std::string>{"00012.MSG"});
  }
}

}  // namespace
}  // namespace vantrel
