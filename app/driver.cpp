// The program driver: reads the settings file, then chooses the run, the
// setup or the undo; for a run brings the parts up in their fixed order
// (VANTREL_KEEP, the date, GTPATH and the host's files), draws the status
// screen, hands over to the control scan and gives the screen back; or, for
// a dry run, runs the scan with no screen, its output on standard output.
#include "app/driver.h"

#include <stdexcept>

#include "app/check_command.h"
#include "app/report_lines.h"
#include "app/run_summary.h"
#include "app/setup_dialogue.h"
#include "app/status_display.h"
#include "app/undo_command.h"
#include "echodata/route_table.h"
#include "host/configuration.h"
#include "host/settings.h"
#include "host/settings_file.h"
#include "platform/files/line_stream.h"
#include "platform/process/clock.h"
#include "platform/process/interrupts.h"
#include "platform/process/program_end.h"
#include "platform/process/shown_text.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_library.h"
#include "report/control_scan.h"
#include "report/run_setup.h"
#include "undo/kept_runs.h"
#include "undo/kept_scan.h"

namespace vantrel {

namespace {

// The slot that keeps the user's screen while the status screen is shown.
constexpr int kSavedScreenSlot = 1;

// A normal run: the scan on the status screen, and the user's screen given
// back at the end.
ScanOutcome RunOnStatusScreen(const Settings& settings, const RunOptions& options, int keepLimit,
                              ReportListener& listener) {
  Screen& screen = TheScreen();
  const int startColumn = screen.CursorColumn();
  const int startRow = screen.CursorRow();
  SaveScreen(kSavedScreenSlot);
  HideCursor();

  DrawTitleBox();
  DrawStatusBoxes();
  ShowStatus("Reading echo source information");
  DrawBarCaptions();

  StatusDisplay display(CountRoutedEchoes(settings));
  const ScanOutcome outcome = ScanKeepingOriginals(settings, options, RunMode::kNormal, keepLimit,
                                                   display, nullptr, &listener);

  // Columns 8 to 72, rows 6 to 18 hold the whole status screen.
  RestoreRectangleSliding(kSavedScreenSlot, 8, 6, 72, 18, 0);
  screen.MoveCursor(startColumn, startRow);
  ReleaseSlot(kSavedScreenSlot);
  ShowCursorNormal();
  PresentScreen();
  return outcome;
}

// Each report's new text, as the dry run makes it, straight to standard
// output: the dry run's output is held in memory only, never in a file. It
// is shown readable (TAB and line ends kept), the host's file untouched.
class StandardOutputSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    const std::string shown = ShownReportText(bytes);
    StandardOutput().write(shown.data(), static_cast<std::streamsize>(shown.size()));
    StandardOutput().flush();
  }
};

// A dry run: no screen; the routed echoes are still counted, as a normal
// run reads everything it reads.
ScanOutcome DryRun(const Settings& settings, const RunOptions& options, ReportListener& listener) {
  CountRoutedEchoes(settings);
  SilentProgress silent;
  StandardOutputSink shown;
  return ScanKeepingOriginals(settings, options, RunMode::kDryRun, 0, silent, &shown, &listener);
}

// The words and options of the command line that change a run, for the
// log's first line.
std::string OptionsText(const CommandLine& commandLine) {
  std::string text;
  if (commandLine.undo) text += " --undo";
  if (commandLine.verbose) text += " --verbose";
  if (!commandLine.showEchoNames) text += " NOECHONAME";
  if (commandLine.showNone) text += " SHOWNONE";
  return text;
}

// Opens the log of a run that keeps one and writes its first line.
void StartLog(const CommandLine& commandLine, RunLog& log) {
  if (commandLine.dryRun) return;
  log.OpenIfAsked();
  log.Write("Started " + VersionLine() + OptionsText(commandLine) + "; " + TodayText());
}

// The error a run ends with after going on to its end: the first report
// whose message file is missing.
std::string FirstMissingFile(const std::vector<ReportResult>& results) {
  for (const ReportResult& result : results) {
    if (result.messageFileMissing) {
      return "The message file " + result.messageFile + " does not exist!";
    }
  }
  return "";
}

// A normal run or a dry run: every new report rewritten, or shown; what
// was left unchanged closes the run.
ClosingLines RunReports(const CommandLine& commandLine, bool statusScreenShown, RunLog& log) {
  StartLog(commandLine, log);
  // VANTREL_KEEP and the date come before GTPATH, so that a wrong setting
  // ends even a night with nothing to rewrite.
  const int keepLimit = KeepLimitOfRun();
  if (const std::string problem = TodayProblem(); !problem.empty()) FatalError(problem);
  Settings settings;
  LoadSettings(settings);
  SetEchoListPath(settings);
  RunOptions options;
  ReadSwitches(commandLine, options);

  const bool dryRun = commandLine.dryRun;
  ReportLines lines(commandLine.verbose, dryRun, statusScreenShown && !dryRun, log);
  const ScanOutcome outcome = dryRun ? DryRun(settings, options, lines)
                                     : RunOnStatusScreen(settings, options, keepLimit, lines);
  const std::vector<ReportResult>& results = outcome.results;

  ClosingLines closing;
  for (const ReportResult& result : results) {
    if (result.outcome == ReportOutcome::kLeftUnchanged) {
      closing.error.push_back(LeftUnchangedLine(result));
    }
  }
  closing.error.insert(closing.error.end(), outcome.keptRunLines.begin(),
                       outcome.keptRunLines.end());
  if (outcome.partialRecordBytes > 0) {
    closing.error.push_back("MESSAGE.CTL ends in a partial record of " +
                            std::to_string(outcome.partialRecordBytes) + " bytes, left as it is");
  }
  const std::string totals = TotalsLine(results, dryRun);
  log.Write(totals);
  if (commandLine.verbose) {
    closing.output = lines.TakeHeld();
    closing.output.push_back(totals);
  }
  closing.errorEnd = FirstMissingFile(results);
  if (!closing.errorEnd.empty()) closing.exitCode = 1;
  return closing;
}

}  // namespace

void ReadSwitches(const CommandLine& commandLine, RunOptions& options) {
  options.showEchoNames = commandLine.showEchoNames;
  options.showNone = commandLine.showNone;
}

ClosingLines RunVantrel(const CommandLine& commandLine, RunSurroundings surroundings) {
  RunLog noLog;
  RunLog& log = surroundings.log != nullptr ? *surroundings.log : noLog;
  // Any setting may come from the settings file: it is read first.
  if (commandLine.action != CommandAction::kHelp && commandLine.action != CommandAction::kVersion &&
      commandLine.action != CommandAction::kUsageError) {
    LoadStartupSettings(commandLine.configFile);
  }
  switch (commandLine.action) {
    case CommandAction::kRun:
      // A signal tells how many reports were rewritten; a dry run writes none.
      if (!commandLine.dryRun) StartInterruptCount("rewritten");
      return RunReports(commandLine, surroundings.statusScreenShown, log);
    case CommandAction::kSetup:
      return RunSetupDialogue();
    case CommandAction::kUndo:
      if (!commandLine.dryRun) StartInterruptCount("undone");
      StartLog(commandLine, log);
      return RunUndoCommand(commandLine.verbose, commandLine.dryRun, log);
    case CommandAction::kCheck:
      return RunCheckCommand();
    case CommandAction::kHelp:
    case CommandAction::kVersion:
    case CommandAction::kUsageError:
      break;
  }
  throw std::logic_error("no run for this command line: RunProgram ends it first");
}

}  // namespace vantrel
