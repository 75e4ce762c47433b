// VANTREL_LOG in whole runs: the lines a run and an undo append (the start,
// each report, the summary, an error end), the runs that keep no log, and a
// log that cannot be opened or written ending the run before anything else; and
// each report's lines as it is done, written at once or held for the
// status screen.
#include "app/run_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/report_lines.h"
#include "platform/process/environment.h"
#include "tests/app/hostile_host.h"
#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel::hostile {
namespace {

using testing::ScopedEnv;

// The line expected for message 1 of the sound host, without its line end, since LoggedTexts cuts
// that off. It is shared so that the log test compares the whole line, counts included.
constexpr const char* kRewrote =
    "Rewrote 00001.MSG, message 1, for 001/002: 1 received, 1 sent, 1 available, 1 sponsored, "
    "0 not seen, 0 never arrived";

// The log's lines without their time and process, each checked to have
// them.
std::vector<std::string> LoggedTexts(const TempTree& tree) {
  // Anchored at the line's start, so the time must come first, as in "1995-03-15 10:20:30
  // vantrel[4242]: Started". Group 1 is then "4242", and the match's suffix is the text "Started".
  const std::regex prefix(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d vantrel\[(\d+)\]: )");
  std::vector<std::string> texts;
  // A missing log and an empty one both give no texts, so a test that expects no log has to ask
  // for the file itself.
  if (!tree.Exists("vantrel.log")) return texts;
  const std::string log = tree.Read("vantrel.log");
  // Only text ended by LF counts as a line: "a\nb" gives "a" alone, so a last line cut short shows
  // up as a missing entry in the comparison.
  for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = log.substr(start, end - start);
    std::smatch match;
    EXPECT_TRUE(std::regex_search(line, match, prefix)) << line;
    // The expectation above has already failed the test here; skipping the line keeps match[1] and
    // the suffix from being read without a match, and the other lines are still compared.
    if (match.empty()) continue;
    // The runs happen inside the test's own process, so its id is the one each line must carry.
    EXPECT_EQ(match[1].str(), std::to_string(ProcessId()));
    texts.push_back(match.suffix().str());
  }
  return texts;
}

TEST(RunLog, RunAndUndoAppendTheirLinesWhateverVerboseSays) {
  TempTree tree;
  WriteHost(tree);
  // Message 1 has its file and is rewritten, while message 7 has none in GTMSGS. One run thus logs
  // a rewrite, a report left unchanged, the summary and an error end.
  tree.Write("c/MSGS/MESSAGE.CTL", PlainRecord(2) + ReportRecord(1) + ReportRecord(7));
  ScopedEnv log("VANTREL_LOG", tree.Path("vantrel.log"));
  // Exit code 1 comes from the missing 00007.MSG. Message 1 was rewritten all the same, which
  // leaves the undo below something to put back.
  EXPECT_EQ(RunOn(tree, kGtPath, {"SHOWNONE"}).exitCode, 1);
  // An empty GTPATH ends this run, but its start line is expected too: the log is in use before
  // the settings are tested.
  EXPECT_EQ(RunOn(tree, "").exitCode, 1);
  {
    // Set for the undo alone, so only its start line names a host date.
    ScopedEnv today("VANTREL_TODAY", "1995-03-15");
    EXPECT_EQ(RunOn(tree, kGtPath, {"--undo", "-v"}).exitCode, 0);
  }
  // Five lines from the first run, two from the second and three from the undo, in that order: a
  // run that cut the log short instead of appending would lose the earlier ones. Only the undo has
  // -v, logged in its long form, yet the first run's report is logged in full.
  const std::vector<std::string> expected = {
      "Started vantrel 1.04 SHOWNONE; today 1995-03-15",
      kRewrote,
      "Left unchanged: 00007.MSG, message 7 (message file missing in C:\\MSGS\\GTMSGS)",
      "1 report rewritten, 1 left unchanged; today 1995-03-15",
      "Error: The message file 00007.MSG does not exist!",
      "Started vantrel 1.04; today 1995-03-15",
      "Error: Please define GTPATH and re-run Vantrel",
      "Started vantrel 1.04 --undo --verbose; today 1995-03-15, host date 1995-03-15",
      "Undid 00001.MSG, message 1",
      "1 report undone, 0 not undone",
  };
  EXPECT_EQ(LoggedTexts(tree), expected);
}

TEST(RunLog, SetupADryRunAndAnUndoTriedOutKeepNone) {
  TempTree tree;
  WriteHost(tree);
  // A kept run for the undo to try out, made before the log is asked for.
  ASSERT_EQ(RunOn(tree, kGtPath).exitCode, 0);
  // Must stay below the kept run, which would otherwise write the log itself and fail the last
  // check.
  ScopedEnv log("VANTREL_LOG", tree.Path("vantrel.log"));
  EXPECT_EQ(RunOn(tree, kGtPath, {"-n", "-v"}).exitCode, 0);
  EXPECT_EQ(RunOn(tree, kGtPath, {"--undo", "-n"}).exitCode, 0);
  {
    // Setup reads its answers from the console, one a line, so this run calls RunProgram with its
    // own console, GTPATH and drive C instead of going through RunOn.
    testing::CapturedConsole answers("M\nROUTING.BBS\n14\n15\n");
    ScopedEnv gt("GTPATH", kGtPath);
    ScopedEnv c("VANTREL_DRIVE_C", tree.Path("c"));
    EXPECT_EQ(RunProgram({"SETUP"}, nullptr), 0);
  }
  EXPECT_FALSE(tree.Exists("vantrel.log"));
}

TEST(RunLog, OneThatCannotBeOpenedEndsTheRunBeforeAnythingIsWritten) {
  // The exit code appears again in the message. For "c" the path is the directory that stands for
  // drive C; for "none/vantrel.log" the snapshot also shows that the missing directory is not
  // made.
  const struct {
    const char* name;
    const char* log;  // in the tree
    int exitCode;
    const char* reason;
  } cases[] = {
      {"a directory", "c", 5, "Is a directory"},
      {"in a missing directory", "none/vantrel.log", 3, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    WriteHost(tree);
    const Snapshot before = Take(tree);
    ScopedEnv log("VANTREL_LOG", tree.Path(c.log));
    const RunResult run = RunOn(tree, kGtPath, {"-v"});
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.error, "Runtime error " + std::to_string(c.exitCode) + ": cannot open " +
                             tree.Path(c.log) + " (" + c.reason + ")\n");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(Take(tree), before);
  }
}

// /dev/full can be opened but refuses each write for want of space, so the run gets past the
// opening and ends with 101 instead of 3 or 5.
TEST(RunLog, OneThatCannotBeWrittenEndsTheRunBeforeAnythingIsWritten) {
  VANTREL_SKIP_ON_WINDOWS(testing::kNoFullDevice);
  TempTree tree;
  WriteHost(tree);
  const Snapshot before = Take(tree);
  ScopedEnv log("VANTREL_LOG", "/dev/full");
  const RunResult run = RunOn(tree, kGtPath, {"-v"});
  EXPECT_EQ(run.exitCode, 101);
  EXPECT_EQ(run.error, "Runtime error 101: cannot write /dev/full (No space left on device)\n");
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(Take(tree), before);
}

TEST(ReportLines, WrittenAtOnceWithoutTheScreenAndHeldWithIt) {
  ReportResult rebuilt;
  rebuilt.messageFile = "00001.MSG";
  rebuilt.messageNumber = 1;
  rebuilt.linkAddress = "001/002";
  // In the order of the printed line: received, sent, available, sponsored, not seen, never
  // arrived.
  rebuilt.lineCounts = {1, 1, 1, 1, 0, 0};
  ReportResult unchanged = rebuilt;
  unchanged.outcome = ReportOutcome::kLeftUnchanged;
  unchanged.reason = "no conference table";
  const struct {
    bool verbose;
    bool held;
    const char* output;     // at once
    std::size_t heldLines;  // for the end
  } cases[] = {
      {true, false,
       "Rewrote 00001.MSG, message 1, for 001/002: 1 received, 1 sent, 1 available, "
       "1 sponsored, 0 not seen, 0 never arrived\n",
       0},
      {true, true, "", 1},
      {false, false, "", 0},
  };
  // Both reports are passed on in each case, but only the rewritten one gives a line, either on
  // standard output or among the held ones. The unchanged one adds nothing to either, nor to
  // standard error, even with verbose on.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "verbose " << c.verbose << ", held " << c.held);
    testing::CapturedConsole console;
    RunLog log;
    ReportLines lines(c.verbose, false, c.held, log);
    lines.ReportDone(rebuilt);
    lines.ReportDone(unchanged);
    EXPECT_EQ(console.Output(), c.output);
    EXPECT_EQ(console.Error(), "");
    EXPECT_EQ(lines.TakeHeld().size(), c.heldLines);
  }
}

}  // namespace
}  // namespace vantrel::hostile
