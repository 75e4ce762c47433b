// The program driver: brings the parts up in their fixed order, draws the
// status screen, hands over to the control scan and gives the screen back.
#include "app/driver.h"

#include "app/configuration.h"
#include "app/setup_dialogue.h"
#include "app/status_display.h"
#include "echodata/route_table.h"
#include "host/settings.h"
#include "platform/screen.h"
#include "platform/screen_library.h"
#include "report/control_scan.h"
#include "report/run_context.h"

namespace vantrel {

namespace {

// The slot that keeps the user's screen while the status screen is shown.
constexpr int kSavedScreenSlot = 1;

// The line for standard error of a report left as it was.
std::string LeftUnchangedLine(const ReportResult& result) {
  return "Left unchanged: " + result.messageFile + " (" + result.reason + ")";
}

}  // namespace

void ReadSwitches(const CommandLine& commandLine, RunOptions& options) {
  options.showEchoNames = commandLine.showEchoNames;
  options.showNone = commandLine.showNone;
}

std::vector<std::string> RunVantrel(const CommandLine& commandLine) {
  Screen& screen = TheScreen();
  const int startColumn = screen.CursorColumn();
  const int startRow = screen.CursorRow();

  Settings settings;
  if (commandLine.action == CommandAction::kSetup) RunSetupDialogue(settings);
  LoadSettings(settings);
  SetEchoListPath(settings);

  SaveScreen(kSavedScreenSlot);
  HideCursor();

  DrawTitleBox();
  DrawStatusBoxes();
  ShowStatus("Reading echo source information");
  DrawBarCaptions();

  StatusDisplay display(CountRoutedEchoes(settings));
  RunOptions options;
  ReadSwitches(commandLine, options);
  RunContext run(settings, options, display);
  const std::vector<ReportResult> results = ScanControlFile(run);

  // Columns 8 to 72, rows 6 to 18 hold the whole status screen.
  RestoreRectangleSliding(kSavedScreenSlot, 8, 6, 72, 18, 0);
  screen.MoveCursor(startColumn, startRow);
  ReleaseSlot(kSavedScreenSlot);
  ShowCursorNormal();
  PresentScreen();

  std::vector<std::string> closingLines;
  for (const ReportResult& result : results) {
    if (result.outcome == ReportOutcome::kLeftUnchanged) {
      closingLines.push_back(LeftUnchangedLine(result));
    }
  }
  return closingLines;
}

}  // namespace vantrel
