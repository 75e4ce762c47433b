// The setup run in-process: what the sysop sees with piped answers, the
// answers it asks again for, the bytes of the VANTREL.CNF it writes, and how
// it ends.
#include "app/setup_dialogue.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/configuration.h"
#include "platform/files/fault_injection.h"
#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::CapturedConsole;
using testing::Dos;
using testing::EndOf;
using testing::ScopedEnv;
using testing::TempTree;

// The dialogue as it appears when the answers are piped (not echoed): each
// prompt is followed by the empty line that follows every answer.
const std::string kHead = "Vantrel Simple Setup\n~~~~~~~~~~~~~~~~~~~~\n";
// Questions 0 to 3 in the order they are asked. kWanted uses the same numbers, so kQuestions[i]
// and kWanted[i] must stay paired: the test of refused answers picks both with one index.
const std::string kQuestions[] = {
    "What drive letter do you use for mail? (letter only no colon) \n",
    "What is the file called that contains the ROUTING INSTRUCTIONS section of your\n"
    "ROUTING.BBS file? \n",
    "At what day limit do you want an echo to be shown as a problem? \n",
    "For use with GT15.xx or GT16.xx? (answer \"15\" or \"16\") \n",
};
const std::string kWanted[] = {
    "Please answer with one letter, such as D\n",
    "Please give the routing file's name\n",
    "Please answer with a number of days from 0 to 32767\n",
    "Please answer 15 or 16\n",
};
const std::string kThanks = "Thankyou for using Vantrel\n";
// Built from the strings above while the program starts. Strings at this level are initialised in
// the order they are defined in the file, so this one must stay below kHead, kQuestions and
// kThanks.
const std::string kDialogue =
    kHead + kQuestions[0] + kQuestions[1] + kQuestions[2] + kQuestions[3] + kThanks;

// closing is assigned from the dialogue's return value, so it stays empty when the run is ended
// instead. Check which of the two is set before reading through either.
struct SetupRun {
  std::optional<ClosingLines> closing;  // when the dialogue returned
  std::optional<ProgramEnd> end;        // when it ended the run
  std::string output;
};

class SetupDialogueTest : public ::testing::Test {
 protected:
  // The answers are the whole console input, so the dialogue meets the end of input after the last
  // one. GTPATH comes from the environment at the moment of the call: the fixture's value, unless
  // the test has set its own.
  static SetupRun Run(const std::string& answers) {
    CapturedConsole console(answers);
    std::optional<ClosingLines> closing;
    std::optional<ProgramEnd> end = EndOf([&] { closing = RunSetupDialogue(); });
    return {closing, end, console.Output()};
  }

  // Its lines are on the console already: it closes with none but the
  // warnings of what the host lacks, exit 0.
  static void ExpectNormalEnd(const SetupRun& run) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on to
    // its own checks. The text after << is evaluated only on failure, when run.end is known to
    // hold a value.
    ASSERT_FALSE(run.end.has_value()) << run.end->line;
    ASSERT_TRUE(run.closing.has_value());
    EXPECT_EQ(run.closing->exitCode, 0);
    // Most tests here set up no mail drive and no routing file, so warnings are let through by
    // their prefix. Their exact texts are compared in WarnsAfterWritingOfWhatTheHostLacks.
    for (const std::string& line : run.closing->error) EXPECT_TRUE(line.starts_with("Warning: "));
    EXPECT_TRUE(run.closing->output.empty());
  }

  // The dialogue's last line, naming the file as the program built it.
  std::string Written() const { return "Settings written to " + tree_.root() + "\\VANTREL.CNF\n"; }

  TempTree tree_;
  // Must stay below tree_: members are initialised in the order of their declaration, and this one
  // reads tree_.root().
  ScopedEnv gtPath_{"GTPATH", tree_.root()};
};

TEST_F(SetupDialogueTest, AsksTheFourQuestionsAndWritesVantrelCnf) {
  const SetupRun run = Run("D\nROUTING.BBS\n21\n16\n");
  ExpectNormalEnd(run);
  EXPECT_EQ(run.output, kDialogue + Written());
  // The file's order is not the order of the questions: the day limit, asked third, comes first,
  // and the drive letter, asked first, comes third.
  EXPECT_EQ(tree_.Read("VANTREL.CNF"), Dos("OD=21\nRF=ROUTING.BBS\nMD=D\nVE=16\n"));
}

// Blanks and tabs around an answer are dropped, letters become capitals, a colon after the drive
// is dropped and so is what follows the point in a version. For example "16.10" is written as
// VE=16, while " 030 " loses its blanks but keeps its leading zero as OD=030.
TEST_F(SetupDialogueTest, WritesEachUsableAnswerInItsWrittenForm) {
  struct Case {
    std::string answers;
    std::string file;  // "\n" becomes CR LF
  };
  // Longer than the 40 characters that are kept: a name of 50 letters is cut, not refused, and
  // written as 40 capitals.
  const std::string long50(50, 'r');
  // Exactly 40 digits with the value 14. It is accepted and written with all its zeros; the next
  // test shows that 41 digits are refused, even when they are all zeros.
  const std::string days40 = std::string(38, '0') + "14";
  const Case cases[] = {
      {"d\nrouting.bbs\n14\n15\n", "OD=14\nRF=ROUTING.BBS\nMD=D\nVE=15\n"},
      {"C:\nroute.bbs\n0\n16.10\n", "OD=0\nRF=ROUTE.BBS\nMD=C\nVE=16\n"},
      {"  e\t\n \tr.bbs  \n 030 \n 15. \n", "OD=030\nRF=R.BBS\nMD=E\nVE=15\n"},
      {"z:\nmy routes.bbs\n32767\n16.\n", "OD=32767\nRF=MY ROUTES.BBS\nMD=Z\nVE=16\n"},
      {"D\n" + long50 + "\n" + days40 + "\n16\n",
       "OD=" + days40 + "\nRF=" + std::string(40, 'R') + "\nMD=D\nVE=16\n"},
      {"D\r\nr.bbs\r\n7\r\n16\r\n", "OD=7\nRF=R.BBS\nMD=D\nVE=16\n"},
      // The last answer counts without its line end.
      {"E\nx.bbs\n14\n16", "OD=14\nRF=X.BBS\nMD=E\nVE=16\n"},
  };
  // The cases share one tree, so from the second on each run also replaces the file of the case
  // before it.
  for (const Case& c : cases) {
    SCOPED_TRACE("answers: " + c.answers);
    const SetupRun run = Run(c.answers);
    ExpectNormalEnd(run);
    EXPECT_EQ(run.output, kDialogue + Written());
    EXPECT_EQ(tree_.Read("VANTREL.CNF"), Dos(c.file));
  }
}

TEST_F(SetupDialogueTest, AsksAgainAfterAnAnswerItCannotUse) {
  struct Case {
    int question;  // 0 to 3
    std::string answer;
  };
  // The day limit is judged by value as well as by length: 32768 is one above the highest allowed,
  // and "0032768" shows that leading zeros do not hide that. Signs, exponents and trailing words
  // are refused rather than read up to the first character that does not fit.
  const Case cases[] = {
      {0, ""},
      {0, "cd"},
      {0, "1"},
      {0, "C:\\"},
      {0, ":"},
      {0, "\x82"},
      {1, ""},
      {1, "   "},
      {2, ""},
      {2, "two weeks"},
      {2, "-1"},
      {2, "+5"},
      {2, "32768"},
      {2, "0032768"},
      {2, "1e3"},
      {2, "14 days"},
      {2, std::string(41, '0')},
      {3, ""},
      {3, "17"},
      {3, "15x"},
      {3, "1234"},
      {3, "160"},
      {3, ".16"},
      {3, "16 10"},
      {3, "GT16"},
  };
  const std::string good[] = {"D", "R", "7", "16"};
  for (const Case& c : cases) {
    SCOPED_TRACE("question " + std::to_string(c.question) + ", answer '" + c.answer + "'");
    std::string answers;
    std::string output = kHead;
    for (int i = 0; i < 4; ++i) {
      // The refused answer goes in just before the good one. For question 2 with "-1" the input is
      // D, R, -1, 7, 16, and the output shows question 2, its kWanted line, then question 2 again
      // before question 3. The earlier answers are kept, so the file comes out the same in every
      // case.
      if (i == c.question) {
        answers += c.answer + "\n";
        output += kQuestions[i] + kWanted[i];
      }
      answers += good[i] + "\n";
      output += kQuestions[i];
    }
    const SetupRun run = Run(answers);
    ExpectNormalEnd(run);
    EXPECT_EQ(run.output, output + kThanks + Written());
    EXPECT_EQ(tree_.Read("VANTREL.CNF"), Dos("OD=7\nRF=R\nMD=D\nVE=16\n"));
  }
}

TEST_F(SetupDialogueTest, InputEndingBeforeTheLastAnswerWritesNothing) {
  struct Case {
    std::string answers;
    std::string output;  // up to the open prompt, then its line end
  };
  // An answer cut off by the end of input still counts: "D\nR" gets as far as the third question.
  // In the last case "soon" is refused, so the input ends at the repeated question.
  const Case cases[] = {
      {"", kHead + kQuestions[0]},
      {"D\n", kHead + kQuestions[0] + kQuestions[1]},
      {"D\nR", kHead + kQuestions[0] + kQuestions[1] + kQuestions[2]},
      {"D\nR\n7\n", kHead + kQuestions[0] + kQuestions[1] + kQuestions[2] + kQuestions[3]},
      {"D\nR\nsoon\n",
       kHead + kQuestions[0] + kQuestions[1] + kQuestions[2] + kWanted[2] + kQuestions[2]},
  };
  // Differs from what any of the cases would write, so reading the same bytes back shows that the
  // file was not touched.
  const std::string existing = Dos("OD=30\nRF=OLD.BBS\nMD=E\nVE=15\n");
  tree_.Write("VANTREL.CNF", existing);
  for (const Case& c : cases) {
    SCOPED_TRACE("answers: " + c.answers);
    const SetupRun run = Run(c.answers);
    ASSERT_TRUE(run.end.has_value());
    EXPECT_EQ(run.end->kind, EndKind::kFatal);
    EXPECT_EQ(run.end->exitCode, 1);
    EXPECT_EQ(run.end->line, "Setup input ended early: VANTREL.CNF not written");
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(tree_.Read("VANTREL.CNF"), existing);
  }
}

// The new file is written beside the old one and renamed over it, so a
// failing write at any moment leaves the old settings as they were.
TEST_F(SetupDialogueTest, AFailedWriteLeavesTheOldFileWhole) {
  const std::string old = Dos("OD=30\nRF=ROUTE.BBS\nMD=E\nVE=15\n");
  std::int64_t operations = 0;
  {
    tree_.Write("VANTREL.CNF", old);
    // Set to zero after the old file is in place, so that only the operations of the run itself
    // are counted.
    ResetFileOperationCount();
    ExpectNormalEnd(Run("D\nR\n7\n16\n"));
    operations = FileOperationCount();
  }
  // Without this check a count of zero would skip the loop below, and the test would pass having
  // tried no failure at all.
  ASSERT_GT(operations, 0);
  // The run is repeated with the same answers and the same old file, so operation n is the same
  // step as in the counted run.
  for (std::int64_t n = 1; n <= operations; ++n) {
    SCOPED_TRACE("failing operation " + std::to_string(n));
    tree_.Write("VANTREL.CNF", old);
    ResetFileOperationCount();
    FailFileOperationForTesting(n);
    const SetupRun run = Run("D\nR\n7\n16\n");
    // Turned off before the results are read, so that the failure cannot reach anything but the
    // run.
    FailFileOperationForTesting(0);
    const std::string now = tree_.Read("VANTREL.CNF");
    // A run may get past the failed operation and end normally, but then the new settings must be
    // there in full.
    if (!run.end.has_value()) {
      EXPECT_EQ(now, Dos("OD=7\nRF=R\nMD=D\nVE=16\n"));
    } else {
      EXPECT_EQ(run.end->kind, EndKind::kRuntimeError);
      // An error may also come after the new file has taken the old one's place. Both whole
      // contents are allowed; a mixture or a shortened file is not.
      EXPECT_TRUE(now == old || now == Dos("OD=7\nRF=R\nMD=D\nVE=16\n")) << now;
    }
    // The directory iterator leaves out "." and "..", so the single entry expected is VANTREL.CNF
    // itself.
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tree_.root())) {
      (void)entry;
      ++entries;
    }
    EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
  }
}

TEST_F(SetupDialogueTest, WarnsAfterWritingOfWhatTheHostLacks) {
  const std::string gtPath = tree_.root();
  const struct {
    const char* what;
    std::optional<std::string> driveD;
    std::vector<std::string> makes;
    std::vector<std::string> warnings;
  } cases[] = {
      {"everything there", tree_.Path("d"), {"d/MAILIN", "ROUTING.BBS"}, {}},
      {"drive not mapped",
       std::nullopt,
       {"ROUTING.BBS"},
       {"Warning: drive D: is not mapped: set VANTREL_DRIVE_D"}},
      {"no MAILIN, no routing file",
       tree_.Path("d"),
       {},
       {"Warning: no MAILIN directory on drive D:",
        "Warning: routing file ROUTING.BBS not found in " + gtPath}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // testing::kRealDrives: no unmapped drive on Windows.
    if (testing::kOnWindows && !c.driveD) continue;
    // Clears what the case before made. Both calls accept a path that does not exist, as in the
    // first case.
    std::filesystem::remove_all(tree_.Path("d"));
    std::filesystem::remove(tree_.Path("ROUTING.BBS"));
    for (const std::string& made : c.makes) {
      // A name with a dot is made as a file, one without as a directory: "ROUTING.BBS" against
      // "d/MAILIN".
      if (made.find('.') != std::string::npos) {
        tree_.Write(made, "ROUTING INSTRUCTIONS\r\n");
      } else {
        tree_.MakeDirectory(made);
      }
    }
    // In the last case the drive is mapped to a directory that was never made. That is reported as
    // a missing MAILIN, not as an unmapped drive.
    ScopedEnv driveD("VANTREL_DRIVE_D", c.driveD);
    const SetupRun run = Run("D\nrouting.bbs\n7\n16\n");
    ExpectNormalEnd(run);
    EXPECT_EQ(run.output, kDialogue + Written());
    EXPECT_EQ(run.closing->error, c.warnings);
    EXPECT_EQ(tree_.Read("VANTREL.CNF"), Dos("OD=7\nRF=ROUTING.BBS\nMD=D\nVE=16\n"));
  }
}

TEST_F(SetupDialogueTest, ADirectoryThatCannotTakeTheFileEndsItBeforeTheFirstQuestion) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoPermissionBits);
#ifndef _WIN32
  // Permission bits do not hold root back, so the run would succeed and the test would fail for no
  // fault of the program.
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
#endif
  std::filesystem::permissions(tree_.root(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const SetupRun run = Run("D\nR\n7\n16\n");
  // Given back before the first ASSERT, which could otherwise leave the test with the directory
  // still closed to writing.
  std::filesystem::permissions(tree_.root(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  ASSERT_TRUE(run.end.has_value());
  EXPECT_EQ(run.end->kind, EndKind::kRuntimeError);
  EXPECT_EQ(run.end->exitCode, 5);
  EXPECT_EQ(run.output, "") << "no question asked";
}

TEST_F(SetupDialogueTest, ReplacesAnExistingFileEntirely) {
  // Written in small letters by hand, and longer than what replaces it.
  tree_.Write("vantrel.cnf", Dos("OD=30\nRF=SOMETHING.LONGER\nMD=E\nVE=15\n; notes\n"));
  const SetupRun run = Run("D\nR\n7\n16\n");
  ExpectNormalEnd(run);
  // The last line names the file as the program builds the name.
  EXPECT_EQ(run.output, kDialogue + Written());
  EXPECT_EQ(tree_.Read("vantrel.cnf"), Dos("OD=7\nRF=R\nMD=D\nVE=16\n"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tree_.root())) {
    names.push_back(entry.path().filename().string());
  }
  // The old file is found whatever the case of its name, and the name on disk is kept. A second
  // file called VANTREL.CNF beside it would show up here.
  EXPECT_EQ(names, std::vector<std::string>{"vantrel.cnf"});
}

TEST_F(SetupDialogueTest, EndsBeforeShowingAnythingWhenGtpathIsUnusable) {
  // An empty GTPATH put in front of "\\VANTREL.CNF" would point at the root directory. The host
  // may have such a file already, so the test compares before and after instead of expecting none.
  const bool rootFileBefore = std::filesystem::exists("/VANTREL.CNF");
  tree_.Write("A.FILE", "x");
  // One character over the limit: the root, a slash and 150 less the root's length make 151 in
  // all. The root itself must not be longer than 150, as the subtraction is unsigned.
  const std::string longPath = tree_.root() + "/" + std::string(150 - tree_.root().size(), 'x');
  const struct {
    const char* what;
    std::optional<std::string> gtPath;
    std::string message;
  } cases[] = {
      {"not set", std::nullopt, "Please define GTPATH and re-run Vantrel"},
      {"empty", "", "Please define GTPATH and re-run Vantrel"},
      {"151 characters", longPath, "GTPATH is longer than 150 characters"},
      {"on a drive that is not mapped", "Q:\\GT", "Drive Q: is not mapped: set VANTREL_DRIVE_Q"},
      {"naming no directory", tree_.root() + "\\MISSING",
       "GTPATH directory " + tree_.root() + "\\MISSING does not exist"},
      {"naming a file", tree_.root() + "\\A.FILE",
       "GTPATH directory " + tree_.root() + "\\A.FILE does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // testing::kRealDrives: no unmapped drive on Windows.
    if (testing::kOnWindows && c.message.find("is not mapped") != std::string::npos) continue;
    ScopedEnv unmapped("VANTREL_DRIVE_Q", std::nullopt);
    // Takes the place of the fixture's GTPATH for this case only; an empty optional stands for a
    // variable that is not set.
    ScopedEnv gtPath("GTPATH", c.gtPath);
    const SetupRun run = Run("D\nR\n7\n16\n");
    ASSERT_TRUE(run.end.has_value());
    EXPECT_EQ(run.end->kind, EndKind::kFatal);
    EXPECT_EQ(run.end->exitCode, 1);
    EXPECT_EQ(run.end->line, c.message);
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(tree_.Exists("VANTREL.CNF"));
    EXPECT_EQ(std::filesystem::exists("/VANTREL.CNF"), rootFileBefore);
  }
}

TEST_F(SetupDialogueTest, WritesThroughAMappedDrive) {
  ScopedEnv drive("VANTREL_DRIVE_C", tree_.root());
  ScopedEnv gtPath("GTPATH", "C:\\GT");
  // Made in small letters while GTPATH says GT, so the directory must be found without regard to
  // case. The closing line still shows the DOS path, not the host's.
  tree_.MakeDirectory("gt");
  const SetupRun run = Run("D\nR\n7\n16\n");
  ExpectNormalEnd(run);
  EXPECT_EQ(run.output, kDialogue + "Settings written to C:\\GT\\VANTREL.CNF\n");
  EXPECT_EQ(tree_.Read("gt/VANTREL.CNF"), Dos("OD=7\nRF=R\nMD=D\nVE=16\n"));
}

TEST_F(SetupDialogueTest, WritesTheFileThatTheNextNormalRunReads) {
  ExpectNormalEnd(Run("e\nroute.bbs\n30\n15\n"));
  tree_.Write("SCHEDULE.BBS", Dos("NET 1\nNODE 2\n"));
  tree_.Write("GT.CNF", "");
  tree_.Write("GTMDIR.BBS", Dos("1 ~C:\\MSGS\n"));

  Settings settings;
  const std::optional<ProgramEnd> end = EndOf([&] { LoadSettings(settings); });
  ASSERT_FALSE(end.has_value()) << end->line;
  // The answers were "e" and "route.bbs": the loader gets the capitals that the setup wrote. The
  // day limit comes back as text, and the answer 15 as kGt15.
  EXPECT_EQ(settings.mailDrive.str(), "E");
  EXPECT_EQ(settings.routingFileName.str(), "ROUTE.BBS");
  EXPECT_EQ(settings.dayLimit.str(), "30");
  EXPECT_EQ(settings.hostVersion, HostVersion::kGt15);
}

}  // namespace
}  // namespace vantrel
