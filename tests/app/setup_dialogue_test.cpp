// The setup run in-process: when it starts, what the sysop sees with piped
// answers, the bytes of the VANTREL.CNF it writes, and how it ends.
#include "app/setup_dialogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "platform/environment.h"
#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::CapturedConsole;
using testing::Dos;
using testing::EndOf;
using testing::ScopedEnv;
using testing::TempTree;

// The dialogue as it appears when the answers are piped (not echoed).
const std::string kDialogue =
    "Vantrel Simple Setup\n"
    "~~~~~~~~~~~~~~~~~~~~\n"
    "What drive letter do you use for mail? (letter only no colon) \n"
    "What is the file called that contains the ROUTING INSTRUCTIONS section of your\n"
    "ROUTING.BBS file? \n"
    "At what day limit do you want an echo to be shown as a problem? \n"
    "For use with GT15.xx or GT16.xx? (answer \"15\" or \"16\") \n"
    "Thankyou for using Vantrel\n";

struct SetupRun {
  std::optional<ProgramEnd> end;
  std::string output;
};

class SetupDialogueTest : public ::testing::Test {
 protected:
  void SetUp() override { SetCommandLineArguments({"SETUP"}); }
  void TearDown() override { SetCommandLineArguments({}); }

  static SetupRun Run(const std::string& answers) {
    Settings settings;
    CapturedConsole console(answers);
    std::optional<ProgramEnd> end = EndOf([&] { CheckSetupRequest(settings); });
    return {end, console.Output()};
  }

  static void ExpectNormalEnd(const SetupRun& run) {
    ASSERT_TRUE(run.end.has_value()) << "the dialogue returned instead of ending the run";
    EXPECT_EQ(run.end->kind, EndKind::kNormal);
    EXPECT_EQ(run.end->exitCode, 0);
  }

  TempTree tree_;
  ScopedEnv gtPath_{"GTPATH", tree_.root()};
};

TEST_F(SetupDialogueTest, AsksTheFourQuestionsAndWritesVantrelCnf) {
  const SetupRun run = Run("d\nrouting.bbs\n21\n16\n");
  ExpectNormalEnd(run);
  EXPECT_EQ(run.output, kDialogue);
  EXPECT_EQ(tree_.Read("VANTREL.CNF"), Dos("OD=21\nRF=ROUTING.BBS\nMD=D\nVE=16\n"));
}

TEST_F(SetupDialogueTest, CutsAndConvertsTheAnswersIntoTheFile) {
  struct Case {
    std::string answers;
    std::string file;  // "\n" becomes CR LF
  };
  const std::string long50(50, 'r');
  const Case cases[] = {
      {"C:\nroute.bbs\n14\n15\n", "OD=14\nRF=ROUTE.BBS\nMD=C:\nVE=15\n"},
      {"cd\nR\n14\n16\n", "OD=14\nRF=R\nMD=CD\nVE=16\n"},
      {"cde\nR\n14\n15x\n", "OD=14\nRF=R\nMD=CD\nVE=15x\n"},
      {"D\nR\ntwo weeks\n1234\n", "OD=TWO WEEKS\nRF=R\nMD=D\nVE=123\n"},
      {"D\n" + long50 + "\n14\nab\n", "OD=14\nRF=" + std::string(40, 'R') + "\nMD=D\nVE=ab\n"},
      {"D\r\nr.bbs\r\n7\r\n16\r\n", "OD=7\nRF=R.BBS\nMD=D\nVE=16\n"},
      {"\n\n\n\n", "OD=\nRF=\nMD=\nVE=\n"},
      {"", "OD=\nRF=\nMD=\nVE=\n"},
      {"E\nx.bbs", "OD=\nRF=X.BBS\nMD=E\nVE=\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answers: " + c.answers);
    const SetupRun run = Run(c.answers);
    ExpectNormalEnd(run);
    EXPECT_EQ(run.output, kDialogue);
    EXPECT_EQ(tree_.Read("VANTREL.CNF"), Dos(c.file));
  }
}

TEST_F(SetupDialogueTest, ReplacesAnExistingFileEntirely) {
  // Written in small letters by hand, and longer than what replaces it.
  tree_.Write("vantrel.cnf", Dos("OD=30\nRF=SOMETHING.LONGER\nMD=E\nVE=15\n; notes\n"));
  ExpectNormalEnd(Run("D\nR\n7\n16\n"));
  EXPECT_EQ(tree_.Read("vantrel.cnf"), Dos("OD=7\nRF=R\nMD=D\nVE=16\n"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tree_.root())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"vantrel.cnf"});
}

TEST_F(SetupDialogueTest, StartsOnlyForTheWholeWordSetupInAnyCase) {
  struct Case {
    std::vector<std::string> arguments;
    bool dialogue;
  };
  const Case cases[] = {
      {{"SETUP"}, true},
      {{"setup"}, true},
      {{"Setup"}, true},
      {{"NOECHONAME", "sEtUp", "SHOWNONE"}, true},
      {{}, false},
      {{"SETUP2"}, false},
      {{"SET", "UP"}, false},
      {{"-setup", "/SETUP", "SETUP "}, false},
      {{"NOECHONAME", "SHOWNONE"}, false},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    std::filesystem::remove(tree_.Path("VANTREL.CNF"));
    SetCommandLineArguments(c.arguments);
    const SetupRun run = Run("D\nR\n7\n16\n");
    if (c.dialogue) {
      ExpectNormalEnd(run);
      EXPECT_EQ(run.output, kDialogue);
      EXPECT_TRUE(tree_.Exists("VANTREL.CNF"));
    } else {
      EXPECT_FALSE(run.end.has_value());
      EXPECT_EQ(run.output, "");
      EXPECT_FALSE(tree_.Exists("VANTREL.CNF"));
    }
  }
}

TEST_F(SetupDialogueTest, WithoutGtpathEndsBeforeShowingAnything) {
  const bool rootFileBefore = std::filesystem::exists("/VANTREL.CNF");
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    SCOPED_TRACE(value ? "GTPATH empty" : "GTPATH not set");
    ScopedEnv gtPath("GTPATH", value);
    const SetupRun run = Run("D\nR\n7\n16\n");
    ASSERT_TRUE(run.end.has_value());
    EXPECT_EQ(run.end->kind, EndKind::kFatal);
    EXPECT_EQ(run.end->exitCode, 1);
    EXPECT_EQ(run.end->line, "Please define GTPATH and re-run Vantrel");
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(tree_.Exists("VANTREL.CNF"));
    EXPECT_EQ(std::filesystem::exists("/VANTREL.CNF"), rootFileBefore);
  }
}

TEST_F(SetupDialogueTest, MissingDirectoryIsARuntimeErrorAfterTheDialogue) {
  ScopedEnv gtPath("GTPATH", tree_.root() + "\\MISSING");
  const SetupRun run = Run("D\nR\n7\n16\n");
  ASSERT_TRUE(run.end.has_value());
  EXPECT_EQ(run.end->kind, EndKind::kRuntimeError);
  EXPECT_EQ(run.end->exitCode, kPathNotFound);
  EXPECT_EQ(run.output, kDialogue);
  EXPECT_TRUE(std::filesystem::is_empty(tree_.root()));
}

TEST_F(SetupDialogueTest, UnmappedDriveIsFoundWhenTheFileIsCreated) {
  ScopedEnv unmapped("VANTREL_DRIVE_Q", std::nullopt);
  ScopedEnv gtPath("GTPATH", "Q:\\GT");
  const SetupRun run = Run("D\nR\n7\n16\n");
  ASSERT_TRUE(run.end.has_value());
  EXPECT_EQ(run.end->kind, EndKind::kFatal);
  EXPECT_EQ(run.end->exitCode, 1);
  EXPECT_EQ(run.end->line, "Drive Q: is not mapped: set VANTREL_DRIVE_Q");
  EXPECT_EQ(run.output, kDialogue);
}

TEST_F(SetupDialogueTest, WritesThroughAMappedDrive) {
  ScopedEnv drive("VANTREL_DRIVE_C", tree_.root());
  ScopedEnv gtPath("GTPATH", "C:\\GT");
  tree_.MakeDirectory("gt");
  ExpectNormalEnd(Run("D\nR\n7\n16\n"));
  EXPECT_EQ(tree_.Read("gt/VANTREL.CNF"), Dos("OD=7\nRF=R\nMD=D\nVE=16\n"));
}

TEST_F(SetupDialogueTest, WritesTheFileThatTheNextNormalRunReads) {
  ExpectNormalEnd(Run("e\nroute.bbs\n30\n15\n"));
  tree_.Write("SCHEDULE.BBS", Dos("NET 1\nNODE 2\n"));
  tree_.Write("GT.CNF", "");
  tree_.Write("GTMDIR.BBS", Dos("1 ~C:\\MSGS\n"));

  SetCommandLineArguments({});
  Settings settings;
  const std::optional<ProgramEnd> end = EndOf([&] {
    CheckSetupRequest(settings);
    LoadSettings(settings);
  });
  ASSERT_FALSE(end.has_value()) << end->line;
  EXPECT_EQ(settings.mailDrive.str(), "E");
  EXPECT_EQ(settings.routingFileName.str(), "ROUTE.BBS");
  EXPECT_EQ(settings.dayLimit.str(), "30");
  EXPECT_EQ(settings.hostVersion.str(), "15");
  EXPECT_EQ(settings.messageExt.str(), ".MSG");
}

}  // namespace
}  // namespace vantrel
