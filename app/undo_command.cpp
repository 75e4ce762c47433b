// `vantrel --undo` (see undo_command.h).
#include "app/undo_command.h"

#include "host/configuration.h"
#include "host/control_file.h"
#include "host/settings.h"
#include "undo/kept_runs.h"
#include "undo/undo.h"

namespace vantrel {

namespace {

// A dry undo's standard output with -v: each report's old text (its title
// line first, a line an element), then its line.
std::vector<std::string> ShownReports(const UndoResult& result) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < result.undid.size(); ++i) {
    // Entry i of oldTexts belongs to entry i of undid, so oldTexts must be at least as long.
    std::string_view text = result.oldTexts[i];
    // The view moves past each newline found: "A\n\nB\n" gives "A", an empty line and "B", and an
    // empty text gives no lines.
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;) {
      lines.emplace_back(text.substr(0, end));
      text.remove_prefix(end + 1);
    }
    lines.push_back(result.undid[i]);
  }
  return lines;
}

}  // namespace

ClosingLines RunUndoCommand(bool verbose, bool dryRun, RunLog& log) {
  // No value is taken here; the call stands for the VANTREL_KEEP check, ahead of the settings and
  // the control file.
  KeepLimitOfRun();
  Settings settings;
  LoadSettings(settings);
  const UndoMode mode = dryRun ? UndoMode::kDryRun : UndoMode::kUndo;
  LockedControlFile control = OpenLockedControlFile(
      settings, dryRun ? ControlAccess::kReadOnly : ControlAccess::kReadWrite);
  const UndoResult result = UndoNewestRun(settings, *control.file, mode);

  ClosingLines closing;
  // Set before the early return, so these lines come first on standard error whether or not a run
  // is found; later errors are appended.
  closing.error = result.passedOver;
  for (const std::string& line : result.passedOver) log.Write(line);
  if (result.nothingToUndo) {
    closing.exitCode = 1;
    closing.error.push_back("Nothing to undo");
    log.Write(closing.error.back());
    return closing;
  }
  // One report left undone makes the exit code 1, even when others were given back.
  closing.exitCode = result.notUndone.empty() ? 0 : 1;
  closing.error.insert(closing.error.end(), result.notUndone.begin(), result.notUndone.end());
  const std::string summary = UndoSummary(result, mode);
  for (const std::string& line : result.undid) log.Write(line);
  for (const std::string& line : result.notUndone) log.Write(line);
  log.Write(summary);
  // A dry run shows its lines even without verbose; a real undo then leaves standard output empty.
  // Both branches assign output, so the summary must be added after them.
  if (dryRun) {
    closing.output = verbose ? ShownReports(result) : result.undid;
  } else if (verbose) {
    closing.output = result.undid;
  }
  if (verbose) closing.output.push_back(summary);
  return closing;
}

}  // namespace vantrel
