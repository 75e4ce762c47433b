// Tests of one report pass: where a report's message is found, what becomes
// of the report, the ends on the way, and that a failure anywhere leaves the
// message whole (the rebuilt bytes: rebuilt_report_test.cpp).
#include "report/report_pass.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/fault_injection.h"
#include "tests/report/report_pass_host.h"
#include "tests/report/report_results.h"
#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::Describe;
using testing::Dos;
using testing::EndOf;
using testing::Host;
using testing::kEmptyTable;
using testing::kHeadings;
using testing::kMessageTail;
using testing::kMessageTop;
using testing::kOldTable;
using testing::kRebuiltSections;
using testing::kSectionOne;
using testing::kSectionTwo;
using testing::kSectionZero;
using testing::RouteTheReport;

// The number is padded with zeros to five digits. The last three numbers guard the upper half of
// the 16-bit range: read as a signed value, 40000 would turn into -25536 and 65535 into -1, and
// the name would be wrong.
TEST(LocateMessage, Gt15TakesTheMessageNumberAsItIs) {
  Settings settings;
  settings.hostVersion = HostVersion::kGt15;
  settings.messageBase = "C:\\GT\\BASE";
  struct Case {
    std::uint16_t number;
    std::string leafName;
  };
  for (const Case& c : std::vector<Case>{{12, "00012.MSG"},
                                         {1234, "01234.MSG"},
                                         {32767, "32767.MSG"},
                                         {40000, "40000.MSG"},
                                         {65535, "65535.MSG"}}) {
    SCOPED_TRACE(c.number);
    const MessageLocation where = LocateMessage(settings, c.number);
    EXPECT_EQ(where.fileNumber, c.number);
    EXPECT_EQ(where.leafName, c.leafName);
    EXPECT_EQ(where.dosName, "C:\\GT\\BASE\\GTMSGS\\" + c.leafName);
  }
}

// The cases fit a file number of (n + 9) / 10 and a section of (n + 9) % 10: message 10 is section
// 9 of file 1, message 11 is section 0 of file 2, and message 0 gives file 0, section 9. The sum
// needs more than 16 bits: 65535 + 9 is 65544, giving file 6554, section 4, where a 16-bit sum
// would wrap to 8.
TEST(LocateMessage, Gt16PutsTenMessagesIntoEachFile) {
  Settings settings;
  settings.hostVersion = HostVersion::kGt16;
  struct Case {
    std::uint16_t number;
    std::string leafName;
    int section;
  };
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
    const MessageLocation where = LocateMessage(settings, c.number);
    EXPECT_EQ(where.leafName, c.leafName);
    EXPECT_EQ(where.sectionNumber, c.section);
  }
}

// A table needs an opening and a closing line that both begin with "Conferences", and for GT16
// both must lie in the report's own section. The six numbers after "lines" count the conference
// lines by section, in the order from you, to you, available, sponsored, dead, not arrived: the
// routed report gives 1 0 0 0 2 0.
TEST(ReportPass, DecidesWhatBecomesOfTheReport) {
  struct Case {
    const char* name;
    const char* version;
    std::uint16_t number;
    std::string file;
    std::string bytes;
    std::string outcome;  // as Describe gives it
  };
  // The headings begin with a "Conferences" line themselves, so with a closing line this text is a
  // complete table. It is the heading layout that marks it as already rebuilt; without the closing
  // line it counts as no table.
  const std::string rebuiltLayout = Dos(kMessageTop + kHeadings + "\nConferences end.\n");
  const std::vector<Case> cases = {
      {"a table", "15", 12, "00012.MSG", Dos(kMessageTop + kOldTable),
       "00012.MSG record 0 message 12: rebuilt, lines 1 0 0 0 2 0"},
      {"no table", "15", 12, "00012.MSG", Dos("Just a letter\nConferences only once\n"),
       "00012.MSG record 0 message 12: left unchanged (no conference table)"},
      {"the rebuilt layout without a closing line", "15", 12, "00012.MSG",
       Dos(kMessageTop + kHeadings),
       "00012.MSG record 0 message 12: left unchanged (no conference table)"},
      {"the rebuilt layout", "15", 12, "00012.MSG", rebuiltLayout,
       "00012.MSG record 0 message 12: already rebuilt"},
      {"GT16 own section", "16", 12, "00002.MES", Dos(kSectionZero + "\x18SOM1\n" + kSectionOne),
       "00002.MES record 0 message 12: rebuilt, lines 0 0 1 0 0 0"},
      {"GT16 without the own section", "16", 12, "00002.MES",
       Dos(kSectionZero + kSectionTwo + kMessageTop + kOldTable),
       "00002.MES record 0 message 12: left unchanged (no section 1)"},
      {"GT16 empty file", "16", 1, "00001.MES", "",
       "00001.MES record 0 message 1: left unchanged (no section 0)"},
      {"GT16 no marker", "16", 1, "00001.MES", Dos("no marker\n"),
       "00001.MES record 0 message 1: left unchanged (no section 0)"},
      {"GT16 opening line only", "16", 1, "00001.MES", Dos("\x18SOM0\nConferences only\n"),
       "00001.MES record 0 message 1: left unchanged (no conference table)"},
      {"GT16 table closed only in the next section", "16", 1, "00001.MES",
       Dos("\x18SOM0\nConferences open\n\x18SOM1\nConferences close\n"),
       "00001.MES record 0 message 1: left unchanged (no conference table)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host(c.version);
    RouteTheReport(host);
    host.WriteMessage(c.file, c.bytes);
    EXPECT_EQ(Describe(host.Rewrite(c.number)), c.outcome);
    // The comma and "lines" matter: "already rebuilt" contains the word too, but leaves the file
    // as it was. The next check works both ways, so a rebuilt report must differ from the bytes
    // written and any other outcome must keep them.
    const bool rebuilt = c.outcome.find("rebuilt, lines") != std::string::npos;
    EXPECT_EQ(host.Message(c.file) == c.bytes, !rebuilt);
  }
}

// VANTREL.TXT is still in place at the second pass, so rebuilding again would put the header text
// in front of the message a second time.
TEST(ReportPass, AReportIsNotRebuiltTwice) {
  struct Case {
    const char* name;
    const char* version;
    std::optional<std::string> headerText;
  };
  const Case cases[] = {
      {"no header text", "15", std::nullopt},
      // The header text's line opens a table that the rebuilt opening line
      // closes: the rebuilt layout is still recognised.
      {"header text with a Conferences line", "15", Dos("Conferences of this board\n")},
      {"GT16, header text with a Conferences line", "16", Dos("Conferences of this board\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host(c.version);
    if (c.headerText) host.tree.Write("GT/VANTREL.TXT", *c.headerText);
    RouteTheReport(host);
    // The view makes this a comparison of characters; == on two const char pointers would compare
    // addresses.
    const bool gt16 = std::string_view(c.version) == "16";
    const std::string file = gt16 ? "00001.MES" : "00001.MSG";
    const std::string report = Dos(kMessageTop + kOldTable + kMessageTail);
    host.WriteMessage(file, gt16 ? Dos("\x18SOM0\n") + report : report);
    ASSERT_EQ(host.Rewrite(1).outcome, ReportOutcome::kRebuilt);
    const std::string once = host.Message(file);
    EXPECT_EQ(Describe(host.Rewrite(1)), file + " record 0 message 1: already rebuilt");
    EXPECT_EQ(host.Message(file), once);
  }
}

// A missing file is an ordinary result that lets the run go on, with messageFileMissing set for
// the caller. A directory under the message's name stands for a file that is there but cannot be
// read, and that is fatal, although the line shown says that it does not exist.
TEST(ReportPass, LeavesTheReportOfAMissingMessageFileButEndsOnOneItCannotRead) {
  Host host;
  const ReportResult missing = host.Rewrite(12);
  EXPECT_EQ(Describe(missing),
            "00012.MSG record 0 message 12: left unchanged (message file "
            "missing in " +
                host.tree.Path("BASE") + "\\GTMSGS)");
  EXPECT_TRUE(missing.messageFileMissing);

  host.tree.MakeDirectory("BASE/GTMSGS/00012.MSG");
  // MakeDirectory does not record the name as WriteMessage does, and the Host destructor compares
  // GTMSGS with the recorded names, so it is added by hand.
  host.messageNames.push_back("00012.MSG");
  const auto end = EndOf([&] { host.Rewrite(12); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kFatal);
  EXPECT_EQ(end->line, "The message file 00012.MSG does not exist!");
}

TEST(ReportPass, EndsOnAnUnknownHostVersionBeforeWritingAnything) {
  // "1" is the beginning of both known versions, "15" and "16", and must not be taken for either.
  for (const char* version : {"", "17", "1"}) {
    SCOPED_TRACE(version);
    Host host(version);
    const std::string report = Dos(kMessageTop + kOldTable);
    host.WriteMessage("00012.MSG", report);
    const auto end = EndOf([&] { host.Rewrite(12); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, EndKind::kFatal);
    EXPECT_EQ(end->line, "Unknown host version in VANTREL.CNF, please run \"Vantrel setup\"");
    EXPECT_EQ(host.Message("00012.MSG"), report);
  }
}

// The rebuilt message is a new file that takes the old one's place, so its permission bits have to
// be carried over. Two modes are tried so that a fixed mode cannot pass. The trace prints them in
// decimal: 0600 as 384 and 0640 as 416.
TEST(ReportPass, NewMessageFileKeepsTheOldOnesPermissionBits) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoPermissionBits);
  for (mode_t mode : {0600, 0640}) {
    SCOPED_TRACE(mode);
    Host host;
    host.WriteMessage("00012.MSG", Dos(kMessageTop + kOldTable));
    ASSERT_EQ(::chmod(host.tree.Path("BASE/GTMSGS/00012.MSG").c_str(), mode), 0);
    EXPECT_EQ(host.Rewrite(12).outcome, ReportOutcome::kRebuilt);
    struct stat info {};
    ASSERT_EQ(::stat(host.tree.Path("BASE/GTMSGS/00012.MSG").c_str(), &info), 0);
    // st_mode also holds the file type, which the mask 07777 removes before the comparison.
    EXPECT_EQ(info.st_mode & 07777, mode);
  }
}

// With echo names shown, a line that is looked up needs the echo list file, even though the list
// was loaded before. In the second case the closing line stands where the heading line would be,
// no lookup takes place, and the pass finishes without the file.
TEST(ReportPass, EchoListGoneDuringTheLookupsEndsTheRunBeforeWriting) {
  struct Case {
    const char* name;
    std::string table;
    bool looksUp;
  } cases[] = {
      // The only line after the heading is the closing line, looked up too.
      {"heading and closing line", kEmptyTable, true},
      {"closing line right after the opening line", "Conferences here:\nConferences end.\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    host.options.showEchoNames = true;
    host.tree.Write("GT/ECHOLIST.BBS", Dos("EFIDONE  Fido news\n"));
    host.echoList = LoadEchoList(host.settings);
    // The file must go after LoadEchoList and before Rewrite: the host then holds a loaded list
    // whose file has vanished, as if it had been deleted in the middle of a run.
    std::filesystem::remove(host.tree.Path("GT/ECHOLIST.BBS"));
    const std::string report = Dos(kMessageTop + c.table);
    host.WriteMessage("00012.MSG", report);
    const auto end = EndOf([&] { host.Rewrite(12); });
    ASSERT_EQ(end.has_value(), c.looksUp);
    if (end) {
      EXPECT_EQ(end->kind, EndKind::kMessage);
      EXPECT_EQ(end->exitCode, 1);
      EXPECT_EQ(end->line, "EchoList not found in GTPATH, PROGRAM HALTING");
      EXPECT_EQ(host.Message("00012.MSG"), report);
    }
  }
}

// One undisturbed run counts the file operations of a pass, then the pass is repeated on a new
// host for each of them with that one failing. The Host destructor takes part in the test: it
// checks the directories after every repetition, so a working file left behind in GTMSGS or next
// to it fails the test as well.
TEST(ReportPass, AFailureAtAnyFileOperationLeavesTheMessageWhole) {
  struct Case {
    const char* name;
    const char* version;
    std::uint16_t number;
    std::string file;
    std::string bytes;
    std::string rebuilt;  // "" when the report is left unchanged
  };
  const std::string report = Dos(kMessageTop + kOldTable + kMessageTail);
  const Case cases[] = {
      {"a rebuilt report", "15", 1, "00001.MSG", report,
       Dos("Header line\n" + kMessageTop + kHeadings + kRebuiltSections + "Conferences end.\n" +
           kMessageTail)},
      // The messages in front of its section are copied before it turns out
      // that the report has no table.
      {"a report left unchanged", "16", 2, "00001.MES",
       Dos("\x18SOM0\nfirst message\n\x18SOM1\nno table\n"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto prepare = [&](Host& host) {
      host.tree.Write("GT/VANTREL.TXT", Dos("Header line\n"));
      RouteTheReport(host);
      host.WriteMessage(c.file, c.bytes);
      // The counter is reset last, after the files of the case have been written, so that
      // operation 1 is the first one of the pass itself.
      ResetFileOperationCount();
    };
    std::int64_t operations = 0;
    {
      Host host(c.version);
      prepare(host);
      host.Rewrite(c.number);
      operations = FileOperationCount();
      EXPECT_EQ(host.Message(c.file), c.rebuilt.empty() ? c.bytes : c.rebuilt);
    }
    ASSERT_GT(operations, 0);
    for (std::int64_t failing = 1; failing <= operations; ++failing) {
      SCOPED_TRACE(failing);
      Host host(c.version);
      prepare(host);
      FailFileOperationForTesting(failing);
      std::optional<ReportResult> result;
      // The result is set only when Rewrite returns, so it is empty exactly when the run has ended
      // early. The checks below read it only where there is no end.
      const auto end = EndOf([&] { result = host.Rewrite(c.number); });
      // Fault injection is switched off before the message is read back, so that the check itself
      // cannot be hit by it.
      FailFileOperationForTesting(0);
      const std::string message = host.Message(c.file);
      // A run-time error names the file that failed, then the reason.
      if (end) {
        const std::string line = end->line;
        EXPECT_TRUE(line.find(host.settings.messageBase + "\\GTMSGS\\" + c.file + " (") !=
                        std::string::npos ||
                    line.find(host.settings.gtPath + "\\VANTREL.TXT (") != std::string::npos)
            << line;
      }
      if (c.rebuilt.empty()) {
        // Only a failure reading the message itself ends the run.
        if (end) {
          EXPECT_EQ(end->kind, EndKind::kRuntimeError);
        } else {
          EXPECT_EQ(result->outcome, ReportOutcome::kLeftUnchanged);
        }
        EXPECT_EQ(message, c.bytes);
      } else {
        ASSERT_TRUE(end);
        EXPECT_EQ(end->kind, EndKind::kRuntimeError);
        // Both texts are allowed because the failing operation may come before or after the new
        // file takes the old one's place. What must not appear is a mixture or a part of either.
        EXPECT_TRUE(message == c.bytes || message == c.rebuilt) << message;
      }
    }
  }
}

// The host appends a line to the message file each time the run is about
// to replace it, as many times as a case says: the report is read and
// rebuilt again with the new line, or, changed at all three readings, left
// as the host has it. A rewrite of the same size within the same second,
// its modification time put back (as DOS programs do), counts as well.
TEST(ReportPass, AMessageChangedBeforeItsRenameIsReadAgain) {
  const std::string report = Dos(kMessageTop + kOldTable + kMessageTail);
  const std::string rebuilt =
      Dos(kMessageTop + kHeadings + kRebuiltSections + "Conferences end.\n" + kMessageTail);
  const struct {
    int changes;
    std::string outcome;
    int readings;
    bool sameBytes = false;  // the host writes the same bytes, its time put back
  } cases[] = {
      {0, "00001.MSG record 0 message 1: rebuilt, lines 1 0 0 0 2 0", 1},
      {1, "00001.MSG record 0 message 1: rebuilt, lines 1 0 0 0 2 0", 2},
      {2, "00001.MSG record 0 message 1: rebuilt, lines 1 0 0 0 2 0", 3},
      {3, "00001.MSG record 0 message 1: left unchanged (changed during the run)", 3},
      {1, "00001.MSG record 0 message 1: rebuilt, lines 1 0 0 0 2 0", 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.changes) + (c.sameBytes ? " same-size changes" : " changes"));
    Host host;
    RouteTheReport(host);
    host.WriteMessage("00001.MSG", report);
    const std::string path = host.tree.Path("BASE/GTMSGS/00001.MSG");
    int changes = 0, readings = 0;
    std::string appended;
    // The hook gets the name of the operation and its path. An "open" of the message counts as one
    // reading; a "check" is the moment before the replacement, where the host's change is slipped
    // in until the case has had its number of changes. With two changes the message is opened,
    // changed, opened, changed, and opened a third time, and that reading is rebuilt.
    SetFileOperationHookForTesting([&](std::string_view operation, const std::string& at) {
      if (at != path) return;
      if (operation == "open") ++readings;
      if (operation != "check" || changes == c.changes) return;
      ++changes;
      if (c.sameBytes) {
        const std::filesystem::path file = testing::FileSystemPath(at);
        // The time has to be taken before the write and put back after it. Size and modification
        // time are then the same as before, so neither can give the change away.
        const auto written = std::filesystem::last_write_time(file);
        host.tree.Write("BASE/GTMSGS/00001.MSG", host.Message("00001.MSG"));
        std::filesystem::last_write_time(file, written);
        return;
      }
      const std::string line = Dos("Appended by the host " + std::to_string(changes) + "\n");
      appended += line;
      host.tree.Write("BASE/GTMSGS/00001.MSG", host.Message("00001.MSG") + line);
    });
    const ReportResult result = host.Rewrite(1);
    // The hook refers to local variables of this loop pass, so it must be removed before they go
    // out of scope, and before the message is read for the checks.
    SetFileOperationHookForTesting(nullptr);
    EXPECT_EQ(Describe(result), c.outcome);
    EXPECT_EQ(readings, c.readings);
    // The appended lines stand behind the table, so they follow the rebuilt text unchanged. After
    // three changes the old report is still there with its three new lines; in the case with the
    // same bytes nothing was appended.
    EXPECT_EQ(host.Message("00001.MSG"), (c.changes == 3 ? report : rebuilt) + appended);
  }
}

}  // namespace
}  // namespace vantrel
