// The command line: what each mix of words and options makes the run do,
// and that help, version and usage errors end before anything is read or
// written (whole in-process runs on a sound host tree).
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/app/hostile_host.h"

namespace vantrel {
namespace {

std::string Shown(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& a : arguments) shown += "[" + a + "]";
  return shown;
}

TEST(ParseCommandLine, DosWordsAreWholeWordsInAnyCaseAndOtherWordsAreIgnored) {
  struct Case {
    std::vector<std::string> arguments;
    CommandAction action;
    bool showEchoNames;
    bool showNone;
  };
  const Case cases[] = {
      {{}, CommandAction::kRun, true, false},
      {{"NOECHONAME"}, CommandAction::kRun, false, false},
      {{"noechoname"}, CommandAction::kRun, false, false},
      {{"ShowNone"}, CommandAction::kRun, true, true},
      {{"SHOWNONE", "NOECHONAME"}, CommandAction::kRun, false, true},
      {{"SHOWNONE", "SHOWNONE"}, CommandAction::kRun, true, true},
      {{"/NOECHONAME", "NOECHONAMES", "SHOW NONE", ""}, CommandAction::kRun, true, false},
      {{"SETUP"}, CommandAction::kSetup, true, false},
      {{"setup"}, CommandAction::kSetup, true, false},
      {{"NOECHONAME", "sEtUp", "SHOWNONE"}, CommandAction::kSetup, false, true},
      {{"SETUP2"}, CommandAction::kRun, true, false},
      {{"SET", "UP"}, CommandAction::kRun, true, false},
      {{"/SETUP", "SETUP "}, CommandAction::kRun, true, false},
      {{"-v", "SETUP"}, CommandAction::kSetup, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.showEchoNames, c.showEchoNames);
    EXPECT_EQ(line.showNone, c.showNone);
    EXPECT_EQ(line.usageError, "");
  }
}

TEST(ParseCommandLine, AnUnknownOptionFirstThenHelpOrVersionThenSetup) {
  struct Case {
    std::vector<std::string> arguments;
    CommandAction action;
    std::string usageError;
  };
  const Case cases[] = {
      // Options are matched exactly.
      {{"-nv"}, CommandAction::kUsageError, "Unknown option: -nv (try vantrel --help)"},
      {{"-"}, CommandAction::kUsageError, "Unknown option: - (try vantrel --help)"},
      {{"--"}, CommandAction::kUsageError, "Unknown option: -- (try vantrel --help)"},
      {{"--help=x"}, CommandAction::kUsageError, "Unknown option: --help=x (try vantrel --help)"},
      {{"-H"}, CommandAction::kUsageError, "Unknown option: -H (try vantrel --help)"},
      {{"--Help"}, CommandAction::kUsageError, "Unknown option: --Help (try vantrel --help)"},
      {{"-SHOWNONE"}, CommandAction::kUsageError, "Unknown option: -SHOWNONE (try vantrel --help)"},
      // The first unknown one is named, before help and before SETUP.
      {{"-x", "-y"}, CommandAction::kUsageError, "Unknown option: -x (try vantrel --help)"},
      {{"--help", "-x"}, CommandAction::kUsageError, "Unknown option: -x (try vantrel --help)"},
      {{"SETUP", "-setup"},
       CommandAction::kUsageError,
       "Unknown option: -setup (try vantrel --help)"},
      // The first of help and version wins over everything else.
      {{"-h"}, CommandAction::kHelp, ""},
      {{"--help"}, CommandAction::kHelp, ""},
      {{"-V"}, CommandAction::kVersion, ""},
      {{"--version", "-h"}, CommandAction::kVersion, ""},
      {{"NOECHONAME", "--help", "-V"}, CommandAction::kHelp, ""},
      {{"SETUP", "-q", "--help"},
       CommandAction::kUsageError,
       "Unknown option: -q (try vantrel --help)"},
      {{"SETUP", "--help"}, CommandAction::kHelp, ""},
      {{"SETUP", "-n", "--help"}, CommandAction::kHelp, ""},
      // A dry run does not go with SETUP; the option is named as given.
      {{"-n", "SETUP"},
       CommandAction::kUsageError,
       "-n cannot be used with SETUP (try vantrel --help)"},
      {{"setup", "-v", "--dry-run"},
       CommandAction::kUsageError,
       "--dry-run cannot be used with SETUP (try vantrel --help)"},
      {{"-n", "-v", "--dry-run"}, CommandAction::kRun, ""},
      // --undo is a run of its own, but not with SETUP.
      {{"--undo", "-v"}, CommandAction::kUndo, ""},
      {{"--undo", "--help"}, CommandAction::kHelp, ""},
      {{"-undo"}, CommandAction::kUsageError, "Unknown option: -undo (try vantrel --help)"},
      {{"--undo", "SETUP"},
       CommandAction::kUsageError,
       "--undo cannot be used with SETUP (try vantrel --help)"},
      {{"setup", "-v", "--undo"},
       CommandAction::kUsageError,
       "--undo cannot be used with SETUP (try vantrel --help)"},
      // An undo can be tried out.
      {{"--undo", "-n"}, CommandAction::kUndo, ""},
      {{"--dry-run", "-v", "--undo"}, CommandAction::kUndo, ""},
      // --check only reads, alone.
      {{"--check", "-v"}, CommandAction::kCheck, ""},
      {{"--check", "SETUP"},
       CommandAction::kUsageError,
       "--check cannot be used with SETUP (try vantrel --help)"},
      {{"--check", "--undo"},
       CommandAction::kUsageError,
       "--undo cannot be used with --check (try vantrel --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.usageError, c.usageError);
  }
}

TEST(ParseCommandLine, AnOptionCountsByItsShortOrLongName) {
  const CommandLine shortNames = ParseCommandLine({"-n", "NOECHONAME", "-v"});
  EXPECT_TRUE(shortNames.dryRun);
  EXPECT_TRUE(shortNames.verbose);
  EXPECT_FALSE(shortNames.help);
  EXPECT_FALSE(shortNames.undo);
  const CommandLine longNames = ParseCommandLine({"--verbose", "--undo", "--version", "--help"});
  EXPECT_FALSE(longNames.dryRun);
  EXPECT_TRUE(longNames.verbose);
  EXPECT_TRUE(longNames.undo);
  EXPECT_TRUE(longNames.version);
  EXPECT_TRUE(longNames.help);
}

TEST(UsageText, FitsAnEightyColumnTerminal) {
  std::istringstream text(UsageText());
  int lines = 0;
  for (std::string line; std::getline(text, line); ++lines) {
    EXPECT_LT(line.size(), 80u) << line;
  }
  EXPECT_GT(lines, 10);
}

TEST(RunProgram, HelpVersionAndUsageErrorsEndBeforeAnythingIsReadOrWritten) {
  using namespace hostile;
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;
    std::string error;
  };
  const Case cases[] = {
      {{"--help"}, 0, UsageText(), ""},
      {{"-h", "SETUP"}, 0, UsageText(), ""},
      {{"NOECHONAME", "-V"}, 0, "vantrel 1.04\n", ""},
      {{"--bogus"}, 64, "", "Unknown option: --bogus (try vantrel --help)\n"},
      {{"SETUP", "-q"}, 64, "", "Unknown option: -q (try vantrel --help)\n"},
      {{"SETUP", "--dry-run"}, 64, "", "--dry-run cannot be used with SETUP (try vantrel --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    TempTree tree;
    WriteHost(tree);
    // A run would rewrite the report there, the dialogue would ask.
    const Snapshot before = Take(tree);
    const RunResult run = RunOn(tree, kGtPath, c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.error, c.error);
    EXPECT_EQ(Take(tree), before);
  }
}

}  // namespace
}  // namespace vantrel
