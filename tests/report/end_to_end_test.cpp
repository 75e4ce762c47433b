// End-to-end runs of the report rewriter on small host trees: MESSAGE.CTL,
// message files, routing file, echo list and MAILIN, run through
// ScanControlFile and compared byte for byte with the expected results.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/progress.h"
#include "platform/files/fault_injection.h"
#include "platform/process/clock.h"
#include "platform/process/program_end.h"
#include "report/control_scan.h"
#include "support/day_numbers.h"
#include "tests/report/report_results.h"
#include "tests/testing/control_records.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::Dos;
using Files = std::map<std::string, std::string>;  // path in the tree -> bytes

struct HostCase {
  const char* name;
  // GT15 keeps each message in its own .MSG file; GT16 keeps ten as sections of one .MES file, so
  // there a single file is rewritten for several reports.
  bool gt16;
  bool showEchoNames;
  // When set, a category without echoes is still printed, with "None!" under its heading;
  // otherwise it is left out.
  bool showNone;
  bool headerText;  // VANTREL.TXT present
};

// For either host version each option occurs once set and once unset. The failure test picks its
// cases by position, entries 0 and 2, so reordering the list changes what it covers.
constexpr HostCase kCases[] = {
    {"GT15 with echo names", false, true, false, false},
    {"GT15 NOECHONAME SHOWNONE VANTREL.TXT", false, false, true, true},
    {"GT16 with echo names SHOWNONE VANTREL.TXT", true, true, true, true},
    {"GT16 NOECHONAME", true, false, false, false},
};

// Today is stamp 2995 (days since 1 January 1987).
constexpr int kYear = 1995, kMonth = 3, kDay = 15;

// Long enough to go past a small line buffer; the line must come through the rewrite whole.
const std::string kLongLine(1000, 'L');

// Report A, from link 001/002: one echo of every category, an unrouted one,
// a dropped one, a 1,000-character line and a Ctrl-Z.
std::string ReportA() {
  // The marks '+' and 0xFB in the status column are carried over into the rebuilt lines. Of the
  // eight echo lines seven survive, as the lower-case tag is dropped, yet the closing line keeps
  // its "8" because it is copied as text.
  return "By: NETMAIL SYSTEM\n"
         "To: SYSOP\n"
         "Re: 123/045 - ECHOMAIL REPORT\n" +
         kLongLine +
         "\n"
         "AREAFIX ECHOMAIL REPORT for 001/002.\n"
         "\n"
         "Conferences available at 123/045 for 001/002:\n"
         " Status Echo ID        Description\n"
         "   +    EFROMYO        From you echo\n"
         "   \xFB    ETOYOUE        To you echo\n"
         "        EAVAILA        Available echo\n"
         "        ESPONSO        Sponsored echo\n"
         "        EDEADEC        Dead echo\n"
         "        ENOTARR        Never arrived echo\n"
         "        ENOROUT        Unrouted echo\n"
         "        eLOWERC        Lower-case tag\n"
         "Conferences listed: 8\n"
         "--- tail \x1A kept\n";
}

// Report B, from link 003/004, with the short subject.
constexpr const char* kReportB =
    "By: NETMAIL SYSTEM\n"
    "Re: ECHOMAIL REPORT\n"
    " Your ECHOMAIL report, link 003/004.\n"
    "Conferences for 003/004:\n"
    " Status Echo ID        Description\n"
    "        EAVAILA        Available echo\n"
    "Conferences end\n";

// Report C is for another system; report D has no closing line.
constexpr const char* kReportC =
    "Re: 999/001 - ECHOMAIL REPORT\n"
    "Conferences for 999/001:\n"
    " Status Echo ID        Description\n"
    "        EAVAILA        Available echo\n"
    "Conferences end\n";
// The table opens but nothing closes it, so the scan selects this report, leaves it unchanged and
// does not mark its record.
constexpr const char* kReportD =
    "Re: ECHOMAIL REPORT\n"
    "Conferences for 001/002:\n"
    " Status Echo ID        Description\n"
    "        EAVAILA        Available echo\n";

// These lines take the place of the report's opening line and its old column heading. "Last" is
// the day stamp of the newest arrival and "Old" its distance from today: 2995 - 2992 = 3.
constexpr const char* kHeadings =
    "Conferences Available at 123/045:\n"
    "\n"
    "                                                                      Day\n"
    " Status Echo ID        Description                     Source   Last  Old\n"
    " ====== =======        ===========                     =======  ====  ===\n"
    "\n";

// Entries follow the category order of the report, which is also the order of the six counts in a
// result. The 14 in the fifth heading is the day limit from the settings.
constexpr const char* kNoneSections[] = {
    " Echos I am receiving from you:\n ==============================\n None!\n\n",
    " Echos leaving here for you:\n ===========================\n None!\n\n",
    " Other conferences available:\n ============================\n None!\n\n",
    " Echos sponsored here:\n =====================\n None!\n\n",
    " Echos that I have not seen for 14 days or more:\n"
    " ===============================================\n None!\n\n",
    " Echos that have been requested, but have not yet arrived here:\n"
    " ==============================================================\n None!\n\n",
};

// VANTREL.TXT also has a line behind a Ctrl-Z, which must not appear, so one line is expected
// here.
std::string HeaderLines(const HostCase& c) { return c.headerText ? "Sysop's header\n" : ""; }

// Every category has at least one echo in this report, so showNone makes no difference to it. The
// echo list replaces the descriptions of EFROMYO and EAVAILA only; the other echoes are not in the
// list and keep the text of the report. EDEADEC was last seen on 2965, 30 days ago and past the
// limit of 14, so it leaves the ordinary categories.
std::string RebuiltA(const HostCase& c) {
  return HeaderLines(c) +
         "By: NETMAIL SYSTEM\n"
         "To: SYSOP\n"
         "Re: 123/045 - ECHOMAIL REPORT\n" +
         kLongLine +
         "\n"
         "AREAFIX ECHOMAIL REPORT for 001/002.\n"
         "\n" +
         kHeadings +
         " Echos I am receiving from you:\n"
         " ==============================\n" +
         (c.showEchoNames
              ? "   +    EFROMYO        Echo list: from you                      2992    3\n"
              : "   +    EFROMYO        From you echo                            2992    3\n") +
         "\n"
         " Echos leaving here for you:\n"
         " ===========================\n"
         "   \xFB    ETOYOUE        To you echo                     003/004  2990    5\n"
         "\n"
         " Other conferences available:\n"
         " ============================\n" +
         (c.showEchoNames
              ? "        EAVAILA        Echo list: available            003/004  2994    1\n"
              : "        EAVAILA        Available echo                  003/004  2994    1\n") +
         "        ENOROUT        Unrouted echo               \n"
         "\n"
         " Echos sponsored here:\n"
         " =====================\n"
         "        ESPONSO        Sponsored echo              \n"
         "\n"
         " Echos that I have not seen for 14 days or more:\n"
         " ===============================================\n"
         "        EDEADEC        Dead echo                       003/004  2965   30\n"
         "\n"
         " Echos that have been requested, but have not yet arrived here:\n"
         " ==============================================================\n"
         "        ENOTARR        Never arrived echo              003/004\n"
         "\n"
         "\n"
         "Conferences listed: 8\n"
         "--- tail \x1A kept\n";
}

// The same echo changes category with the link: EAVAILA is routed from 003/004, which is the link
// of this report, so here it is received "from you" and needs no source, while report A lists it
// as available from 003/004.
std::string RebuiltB(const HostCase& c) {
  std::string text =
      HeaderLines(c) +
      "By: NETMAIL SYSTEM\n"
      "Re: ECHOMAIL REPORT\n"
      " Your ECHOMAIL report, link 003/004.\n" +
      kHeadings +
      " Echos I am receiving from you:\n"
      " ==============================\n" +
      (c.showEchoNames
           ? "        EAVAILA        Echo list: available                     2994    1\n"
           : "        EAVAILA        Available echo                           2994    1\n") +
      "\n";
  if (c.showNone) {
    // Counting starts at 1 because category 0 holds EAVAILA and has been written above.
    for (int i = 1; i < kCategoryCount; ++i) text += kNoneSections[i];
  }
  return text + "\nConferences end\n";
}

// GT16: ten sections; A in 0 and 9, B in 4, C in 2, D in 6, plain
// messages elsewhere. GT15: A, B, C, D in messages 1 to 4. The reports are
// rewritten in file order; the first `rebuiltCount` of them are shown
// rewritten.
constexpr int kAllRebuilt = 3;
Files MessageFiles(const HostCase& c, int rebuiltCount) {
  // The argument is the place of a report in the order of rewriting: 0 for the first A, 1 for B, 2
  // for GT16's second A. With rebuiltCount 2, a(0) and B are rewritten and a(2) is still the
  // original.
  auto a = [&](int order) { return order < rebuiltCount ? RebuiltA(c) : ReportA(); };
  const std::string b = rebuiltCount > 1 ? RebuiltB(c) : kReportB;
  // GT15 has only two reports to rewrite, so the counts 2 and 3 give the same files.
  if (!c.gt16) {
    return {{"msgs/GTMSGS/00001.MSG", Dos(a(0))},
            {"msgs/GTMSGS/00002.MSG", Dos(b)},
            {"msgs/GTMSGS/00003.MSG", Dos(kReportC)},
            {"msgs/GTMSGS/00004.MSG", Dos(kReportD)}};
  }
  std::string file;
  for (int s = 0; s < 10; ++s) {
    // Sections count from 0 and messages from 1, so message 5 stands in section 4 and message 10
    // in section 9 of this file.
    file += "\x18SOM" + std::to_string(s) + "\n";
    if (s == 0 || s == 9) {
      file += a(s == 0 ? 0 : 2);
    } else if (s == 4) {
      file += b;
    } else if (s == 2) {
      file += kReportC;
    } else if (s == 6) {
      file += kReportD;
    } else {
      file += "Plain message " + std::to_string(s) + "\n";
    }
  }
  // Line ends are converted once over the joined text, so the markers and the plain messages get
  // them too.
  return {{"msgs/GTMSGS/00001.MES", Dos(file)}};
}

std::string Record(std::uint16_t messageNumber, std::string_view subject) {
  return testing::ControlRecordBytes({.number = messageNumber, .subject = subject});
}

// The records of A, B, C and D (and GT16's second A); the rewritten ones
// carry " (NT)".
std::string ControlFile(const HostCase& c, bool rebuilt) {
  const std::string nt = rebuilt ? " (NT)" : "";
  // C and D keep their subjects in both forms: C is addressed to another system and D cannot be
  // rebuilt. Marking the others changes no record's position, so both forms of the file have the
  // same size.
  std::string file = Record(1, "123/045 - ECHOMAIL REPORT" + nt);
  file += Record(c.gt16 ? 5 : 2, "ECHOMAIL REPORT" + nt);
  file += Record(3, "999/001 - ECHOMAIL REPORT");
  file += Record(c.gt16 ? 7 : 4, "ECHOMAIL REPORT");
  if (c.gt16) file += Record(10, "123/045 - ECHOMAIL REPORT" + nt);
  return file;
}

// With `rebuilt` false this is the tree a host starts from, and with true the one a full run must
// leave, so the fixture and the expectation share one source.
Files ExpectedTree(const HostCase& c, bool rebuilt) {
  Files files = MessageFiles(c, rebuilt ? kAllRebuilt : 0);
  files["msgs/MESSAGE.CTL"] = ControlFile(c, rebuilt);
  return files;
}

// The host's files and the settings of a run on them.
class Host {
 public:
  // The tree is held by reference and must outlive the Host; the tests declare it first for that
  // reason.
  Host(const testing::TempTree& tree, const HostCase& c)
      : tree_(tree), drive_("VANTREL_DRIVE_M", tree.Path("mail")) {
    settings_.gtPath = tree.Path("gt");
    settings_.routingFileName = "ROUTING.BBS";
    // The path mixes the tree's root with a backslash as a DOS setting would. The "Echo list:"
    // descriptions appear in the results only if it leads to gt/ECHOLIST.BBS.
    settings_.echoListPath = tree.Path("gt") + "\\ECHOLIST.BBS";
    settings_.dayLimit = "14";
    settings_.mailDrive = "M";
    settings_.net = "123";
    settings_.node = "045";
    settings_.hostVersion = c.gt16 ? HostVersion::kGt16 : HostVersion::kGt15;
    settings_.messageBase = tree.Path("msgs");
    options_.showEchoNames = c.showEchoNames;
    options_.showNone = c.showNone;

    // ESPONSO has no address behind it and so counts as sponsored here. ENOROUT is missing from
    // the table and is expected among the available echoes without a source.
    tree.Write("gt/ROUTING.BBS", Dos("; routes\n"
                                     "ROUTING INSTRUCTIONS\n"
                                     " x EFROMYO y 001/002\n"
                                     " x ETOYOUE y 003/004\n"
                                     " x EAVAILA y 003/004\n"
                                     " x ESPONSO y\n"
                                     " x EDEADEC y 003/004\n"
                                     " x ENOTARR y 003/004\n"
                                     "END\n"));
    tree.Write("gt/ECHOLIST.BBS", Dos("EFROMYO  Echo list: from you\n"
                                      "EAVAILA  Echo list: available\n"));
    // Written without Dos() because the line ends are spelled out. The text behind the Ctrl-Z must
    // not reach the reports.
    if (c.headerText) tree.Write("gt/VANTREL.TXT", "Sysop's header\r\n\x1A not shown\r\n");
    // A name is F, the day stamp and the echo split in two: EFROMYO on day 2992 becomes F2992 +
    // MYO with the extension EFR. The files are empty, so the date has to come from the name.
    // ENOTARR has no file and therefore never arrived.
    for (const char* name : {"F2992MYO.EFR", "F2990OUE.ETO", "F2994ILA.EAV", "F2965DEC.EDE"}) {
      tree.Write(std::string("mail/MAILIN/") + name, "");
    }
    for (const auto& [path, bytes] : ExpectedTree(c, false)) tree.Write(path, bytes);
  }

  // One normal run; returns what became of each selected report.
  std::vector<std::string> Run() const {
    SilentProgress progress;
    return testing::Describe(
        ScanControlFile(settings_, options_, RunMode::kNormal, progress, nullptr, nullptr).results);
  }

  // Only the paths in `like` are read, so a stray file does not show here; the test of the current
  // directory looks for those at the top of the tree.
  Files Read(const Files& like) const {
    Files files;
    for (const auto& entry : like) files[entry.first] = tree_.Read(entry.first);
    return files;
  }

 private:
  const testing::TempTree& tree_;
  testing::ScopedEnv drive_;
  Settings settings_;
  RunOptions options_;
};

class EndToEndTest : public ::testing::Test {
 protected:
  // The date is fixed for the whole test body, since the "Old" column and the choice of category
  // both depend on today.
  testing::FixedDate date_{kYear, kMonth, kDay};
};

TEST_F(EndToEndTest, TodayIsTheStampTheFixturesAssume) {
  // If the epoch or the fixed date shifted, every "Old" value below would be off; this check names
  // the cause directly.
  EXPECT_EQ(TodayDayNumber() - kStampEpochDayNumber, 2995);
}

TEST_F(EndToEndTest, RunRewritesEveryReportAndASecondRunChangesNothing) {
  for (const HostCase& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::TempTree tree;
    Host host(tree, c);
    const Files expected = ExpectedTree(c, true);

    const std::vector<std::string> results = host.Run();
    EXPECT_EQ(host.Read(expected), expected);
    // D is left unchanged; C, for another system, is not selected.
    const std::string unchangedD =
        c.gt16 ? "00001.MES record 3 message 7: " : "00004.MSG record 3 message 4: ";
    // D is selected but cannot be rebuilt, so it gives a result without being marked.
    const std::string leftD = unchangedD + "left unchanged (no conference table)";
    // The 2 is for the available echoes, EAVAILA and ENOROUT. The counts add up to 7, one less
    // than the eight lines of report A, because eLOWERC is dropped.
    const std::string linesA = ": rebuilt, lines 1 1 2 1 1 1";
    const std::string linesB = ": rebuilt, lines 1 0 0 0 0 0";
    EXPECT_EQ(results,
              c.gt16 ? (std::vector<std::string>{"00001.MES record 0 message 1" + linesA,
                                                 "00001.MES record 1 message 5" + linesB, leftD,
                                                 "00001.MES record 4 message 10" + linesA})
                     : (std::vector<std::string>{"00001.MSG record 0 message 1" + linesA,
                                                 "00002.MSG record 1 message 2" + linesB, leftD}));
    // The tree is the current directory: nothing but the host's own folders.
    std::vector<std::string> inCurrentDirectory;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      inCurrentDirectory.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(inCurrentDirectory.begin(), inCurrentDirectory.end());
    EXPECT_EQ(inCurrentDirectory, (std::vector<std::string>{"gt", "mail", "msgs"}));

    // The rewritten reports are now marked and no longer selected. D comes up again on each run
    // because its record was left as it was.
    EXPECT_EQ(host.Run(), std::vector<std::string>{leftD});
    EXPECT_EQ(host.Read(expected), expected);
  }
}

TEST_F(EndToEndTest, FailureAtAnyFileOperationLosesNoMessage) {
  // One case for each way of storing messages: separate files, and one file that is rewritten for
  // several reports.
  for (const HostCase& c : {kCases[0], kCases[2]}) {
    SCOPED_TRACE(c.name);
    std::int64_t operations = 0;
    {
      // A first run without a failure counts the operations. Its tree is gone before the loop
      // makes its own, as the block ends here.
      testing::TempTree tree;
      Host host(tree, c);
      ResetFileOperationCount();
      host.Run();
      operations = FileOperationCount();
    }
    // With a count of 0 the loop would not run and the test would pass without checking anything.
    ASSERT_GT(operations, 0);
    const Files after = ExpectedTree(c, true);
    for (std::int64_t n = 1; n <= operations; ++n) {
      SCOPED_TRACE("failing operation " + std::to_string(n));
      testing::TempTree tree;
      Host host(tree, c);
      // The count restarts after the host's files are written, so operation n is the n-th of the
      // run itself, as it was in the counting run.
      ResetFileOperationCount();
      FailFileOperationForTesting(n);
      const auto end = testing::EndOf([&] { host.Run(); });
      // The failure is switched off before the test reads the tree, so that its own file
      // operations and the second run are not hit.
      FailFileOperationForTesting(0);
      ASSERT_TRUE(end.has_value());
      EXPECT_EQ(end->kind, EndKind::kRuntimeError) << end->line;
      EXPECT_TRUE(end->exitCode == 100 || end->exitCode == 101) << end->line;
      // Every message file is one that a run gives after some reports.
      const Files messages = host.Read(MessageFiles(c, 0));
      int reportsInGt16File = 0;  // rewritten so far in GT16's one file
      for (const auto& [path, bytes] : messages) {
        bool whole = false;
        // Each file is compared with its state after 0, 1, 2 and 3 rewritten reports. Anything
        // else, such as a cut or mixed file, matches none and fails. In GT16 the matching state
        // also tells how many reports are in the file.
        for (int done = 0; done <= kAllRebuilt; ++done) {
          if (bytes != MessageFiles(c, done).at(path)) continue;
          whole = true;
          reportsInGt16File = done;
        }
        EXPECT_TRUE(whole) << path;
      }
      // A record is marked only after its message file was rewritten whole,
      // and nothing but its subject changes.
      const std::string control = tree.Read("msgs/MESSAGE.CTL");
      const std::string before = ControlFile(c, false);
      const std::string marked = ControlFile(c, true);
      ASSERT_EQ(control.size(), before.size());
      // Pairs of a record's index and its message file, in the order of rewriting. GT16 needs no
      // path, as its reports share one file and are judged by their number.
      const std::vector<std::pair<int, std::string>> reports =
          c.gt16 ? std::vector<std::pair<int, std::string>>{{0, ""}, {1, ""}, {4, ""}}
                 : std::vector<std::pair<int, std::string>>{{0, "msgs/GTMSGS/00001.MSG"},
                                                            {1, "msgs/GTMSGS/00002.MSG"}};
      for (std::size_t order = 0; order < reports.size(); ++order) {
        // Records are 128 bytes long, so GT16's second A, record 4, starts at byte 512.
        const std::size_t at = static_cast<std::size_t>(reports[order].first) * 128;
        const std::string record = control.substr(at, 128);
        ASSERT_TRUE(record == before.substr(at, 128) || record == marked.substr(at, 128));
        // An unmarked record says nothing about its message: the run may have stopped after the
        // file was replaced and before the mark was written. Only a marked record makes a promise
        // that can be checked.
        if (record == before.substr(at, 128)) continue;
        if (c.gt16) {
          // Marking follows the order of rewriting, so if B with order 1 is marked, at least two
          // reports must be in the file.
          EXPECT_GT(reportsInGt16File, static_cast<int>(order)) << "record " << order;
        } else {
          const std::string& path = reports[order].second;
          EXPECT_EQ(messages.at(path), MessageFiles(c, kAllRebuilt).at(path)) << path;
        }
      }
      // A run without a failure on what the broken one left must reach the same tree as a run that
      // was not disturbed, whether a report was untouched, rewritten but unmarked, or finished.
      host.Run();
      ASSERT_EQ(host.Read(after), after);
    }
  }
}

}  // namespace
}  // namespace vantrel
