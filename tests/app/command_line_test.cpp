// The command line: what each mix of words and options makes the run do,
// and that help, version and usage errors end before anything is read or
// written (whole in-process runs on a sound host tree).
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/hostile_host.h"

namespace vantrel {
namespace {

// Labels a case in failure messages. The brackets keep apart what would otherwise look alike: no
// arguments give "", one empty argument gives "[]", and "SETUP " shows its trailing blank as
// "[SETUP ]".
std::string Shown(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& a : arguments) shown += "[" + a + "]";
  return shown;
}

// Echo names are shown unless NOECHONAME turns them off, and showNone is off unless SHOWNONE turns
// it on. Both are kept when SETUP decides the action, wherever it stands among the words, and
// repeating a word changes nothing.
TEST(ParseCommandLine, DosWordsAreWholeWordsInAnyCase) {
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
      // An argument Windows could not give comes as "": the run names it.
      {{""}, CommandAction::kRun, true, false},
      {{"SETUP"}, CommandAction::kSetup, true, false},
      {{"setup"}, CommandAction::kSetup, true, false},
      {{"NOECHONAME", "sEtUp", "SHOWNONE"}, CommandAction::kSetup, false, true},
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

// Pins which finding wins when several apply. For example "--help -x" is a usage error, because
// unknown options are reported before help is honoured, while "SETUP -n --help" is help, because
// help comes before the check that -n and SETUP exclude each other.
TEST(ParseCommandLine, UnknownOptionsAndWordsFirstThenHelpOrVersionThenSetup) {
  struct Case {
    std::vector<std::string> arguments;
    CommandAction action;
    // Several complaints are joined by a newline with none after the last; the whole-run test
    // below expects the final newline in the printed text.
    std::string usageError;
  };
  // Two rules here are easy to break. A file option in a combined word must come last: "-nvc"
  // lacks only its file, but "-cn" is unknown as a whole. A file option also takes the next
  // argument whatever it looks like, so in "-c -n SETUP" the file is "-n", no dry run is asked
  // for, and SETUP goes ahead.
  const Case cases[] = {
      // Options are matched exactly, and named as the whole word given.
      {{"-nx"}, CommandAction::kUsageError, "Unknown option: -nx (try vantrel --help)"},
      {{"-"}, CommandAction::kUsageError, "Unknown option: - (try vantrel --help)"},
      {{"--"}, CommandAction::kUsageError, "Unknown option: -- (try vantrel --help)"},
      {{"--help=x"}, CommandAction::kUsageError, "Unknown option: --help=x (try vantrel --help)"},
      {{"-H"}, CommandAction::kUsageError, "Unknown option: -H (try vantrel --help)"},
      {{"--Help"}, CommandAction::kUsageError, "Unknown option: --Help (try vantrel --help)"},
      {{"-SHOWNONE"}, CommandAction::kUsageError, "Unknown option: -SHOWNONE (try vantrel --help)"},
      {{"-cn", "-x"},
       CommandAction::kUsageError,
       "Unknown option: -cn (try vantrel --help)\nUnknown option: -x (try vantrel --help)"},
      // Any other word is a typo of one of the three.
      {{"setpu"}, CommandAction::kUsageError, "Unknown word: setpu (try vantrel --help)"},
      {{"shownon"}, CommandAction::kUsageError, "Unknown word: shownon (try vantrel --help)"},
      {{"/x"}, CommandAction::kUsageError, "Unknown word: /x (try vantrel --help)"},
      {{"SHOWNONE/"}, CommandAction::kUsageError, "Unknown word: SHOWNONE/ (try vantrel --help)"},
      {{"SHOW NONE"}, CommandAction::kUsageError, "Unknown word: SHOW NONE (try vantrel --help)"},
      {{"SETUP "}, CommandAction::kUsageError, "Unknown word: SETUP  (try vantrel --help)"},
      // Every one is named, in argument order, before help and before SETUP.
      {{"-x", "SET", "-y"},
       CommandAction::kUsageError,
       "Unknown option: -x (try vantrel --help)\nUnknown word: SET (try vantrel --help)\n"
       "Unknown option: -y (try vantrel --help)"},
      {{"--help", "-x"}, CommandAction::kUsageError, "Unknown option: -x (try vantrel --help)"},
      {{"SETUP", "-setup"},
       CommandAction::kUsageError,
       "Unknown option: -setup (try vantrel --help)"},
      // A file option without its file.
      {{"-c"}, CommandAction::kUsageError, "-c needs a file name (try vantrel --help)"},
      {{"-nvc"}, CommandAction::kUsageError, "-nvc needs a file name (try vantrel --help)"},
      {{"--config"}, CommandAction::kUsageError, "--config needs a file name (try vantrel --help)"},
      {{"--config="}, CommandAction::kUsageError, "--config= needs a file name (try vantrel --help)"},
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
      {{"-vh"}, CommandAction::kHelp, ""},
      {{"-hV"}, CommandAction::kHelp, ""},
      // A dry run does not go with SETUP; the option is named as given.
      {{"-n", "SETUP"},
       CommandAction::kUsageError,
       "-n cannot be used with SETUP (try vantrel --help)"},
      {{"setup", "-v", "--dry-run"},
       CommandAction::kUsageError,
       "--dry-run cannot be used with SETUP (try vantrel --help)"},
      {{"-n", "-v", "--dry-run"}, CommandAction::kRun, ""},
      {{"-vn", "SETUP"}, CommandAction::kUsageError, "-n cannot be used with SETUP (try vantrel --help)"},
      {{"-c", "-n", "SETUP"}, CommandAction::kSetup, ""},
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
      {{"-vn", "--undo"}, CommandAction::kUndo, ""},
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
  // The text is compared as well as the action, since many cases share kUsageError and differ only
  // in which word they name and in what order.
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.usageError, c.usageError);
  }
}

// Looks at the individual flags rather than the action, because an action such as help hides what
// else was given: "--verbose --undo --help" must still leave all three flags set.
TEST(ParseCommandLine, AnOptionCountsByItsShortOrLongNameAndShortOnesCombine) {
  struct Case {
    std::vector<std::string> arguments;
    bool dryRun, verbose, help, undo;
    // Stays nullopt when no file is named, which keeps "not given" distinct from a name.
    std::optional<std::string> configFile;
  };
  // In "-nvc -n" dryRun comes from the n inside the combined word, while the second argument is
  // consumed as the file name. A long option is split at its first equals sign, so "--config=x=y"
  // names the file "x=y" and "--config=c d.conf" keeps its blank.
  const Case cases[] = {
      {{"-n", "NOECHONAME", "-v"}, true, true, false, false, std::nullopt},
      {{"-nv"}, true, true, false, false, std::nullopt},
      {{"-vvn"}, true, true, false, false, std::nullopt},
      {{"--verbose", "--undo", "--help"}, false, true, true, true, std::nullopt},
      {{"-c", "a.conf"}, false, false, false, false, "a.conf"},
      {{"-nvc", "-n"}, true, true, false, false, "-n"},
      {{"--config", "b.conf", "-v"}, false, true, false, false, "b.conf"},
      {{"--config=c d.conf"}, false, false, false, false, "c d.conf"},
      {{"--config=x=y"}, false, false, false, false, "x=y"},
      // The last one named counts.
      {{"-c", "a.conf", "--config=b.conf"}, false, false, false, false, "b.conf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    // An accepted command line is a precondition for the flags below to mean anything, so a
    // rejected one is reported first.
    EXPECT_EQ(line.usageError, "");
    EXPECT_EQ(line.dryRun, c.dryRun);
    EXPECT_EQ(line.verbose, c.verbose);
    EXPECT_EQ(line.help, c.help);
    EXPECT_EQ(line.undo, c.undo);
    EXPECT_EQ(line.configFile, c.configFile);
  }
}

// Reads the text line by line without the newlines and allows at most 79 bytes a line, one less
// than the terminal's width.
TEST(UsageText, FitsAnEightyColumnTerminal) {
  std::istringstream text(UsageText());
  int lines = 0;
  for (std::string line; std::getline(text, line); ++lines) {
    EXPECT_LT(line.size(), 80u) << line;
  }
  // Guards the loop above, which would pass without checking anything if the text were empty.
  EXPECT_GT(lines, 10);
}

// Carries the parser's decisions through to what a caller sees. Help and version go to standard
// output with exit code 0, usage errors go to standard error with exit code 64, and in each case
// the other stream stays empty.
TEST(RunProgram, HelpVersionAndUsageErrorsEndBeforeAnythingIsReadOrWritten) {
  using namespace hostile;
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;
    std::string error;
  };
  // "-h SETUP" must print the help without starting the setup dialogue, and "SETUP --dry-run" must
  // be refused although both parts are valid alone. The last case checks that both complaints
  // reach the user, one to a line.
  const Case cases[] = {
      {{"--help"}, 0, UsageText(), ""},
      {{"-h", "SETUP"}, 0, UsageText(), ""},
      {{"NOECHONAME", "-V"}, 0, "vantrel 1.04\n", ""},
      {{"--bogus"}, 64, "", "Unknown option: --bogus (try vantrel --help)\n"},
      {{"SETUP", "-q"}, 64, "", "Unknown option: -q (try vantrel --help)\n"},
      {{"SETUP", "--dry-run"}, 64, "", "--dry-run cannot be used with SETUP (try vantrel --help)\n"},
      {{"setpu", "-nx"},
       64,
       "",
       "Unknown word: setpu (try vantrel --help)\nUnknown option: -nx (try vantrel --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    // Each case gets a tree of its own, so that a change made by one cannot spoil the snapshot of
    // the next.
    TempTree tree;
    WriteHost(tree);
    // A run would rewrite the report there, the dialogue would ask.
    const Snapshot before = Take(tree);
    const RunResult run = RunOn(tree, kGtPath, c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.error, c.error);
    // Comparing the whole tree catches new files as well as changed ones, so a kept original or a
    // journal left by a started run would fail the case too.
    EXPECT_EQ(Take(tree), before);
  }
}

}  // namespace
}  // namespace vantrel
