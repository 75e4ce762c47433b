// `vantrel --undo` (see undo_command.h).
#include "app/undo_command.h"

#include "host/configuration.h"
#include "host/control_file.h"
#include "host/settings.h"
#include "undo/kept_runs.h"
#include "undo/undo.h"

namespace vantrel {

ClosingLines RunUndoCommand(bool verbose, RunLog& log) {
  Settings settings;
  LoadSettings(settings);
  KeepLimitOfRun();
  LockedControlFile control = OpenLockedControlFile(settings, ControlAccess::kReadWrite);
  const UndoResult result = UndoNewestRun(settings, *control.file);

  ClosingLines closing;
  if (result.nothingToUndo) {
    closing.exitCode = 1;
    closing.error.push_back("Nothing to undo");
    log.Write(closing.error.back());
    return closing;
  }
  closing.exitCode = result.notUndone.empty() ? 0 : 1;
  closing.error = result.notUndone;
  const std::string summary = UndoSummary(result);
  for (const std::string& line : result.undid) log.Write(line);
  for (const std::string& line : result.notUndone) log.Write(line);
  log.Write(summary);
  if (verbose) {
    closing.output = result.undid;
    closing.output.push_back(summary);
  }
  return closing;
}

}  // namespace vantrel
