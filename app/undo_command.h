// `vantrel --undo`: started as a normal run is (the settings, the message
// base and its lock, VANTREL_KEEP checked) but with no status screen, it
// gives back the newest kept run (undo/undo.h).
#pragma once

#include "app/closing_lines.h"
#include "app/run_log.h"

namespace vantrel {

// Exit 0 when every report of the run was given back; 1 when one was not
// ("Not undone: ..." on standard error) or no kept run is left ("Nothing
// to undo"); a ".partial" run retried in vain says "Nothing more to undo in
// NAME.partial" on standard error first. With `verbose`, "Undid ..." lines
// and the totals on standard output. Every line goes to `log` as well.
// A dry undo (`dryRun`) writes nothing, under the shared lock: "Would
// undo ..." lines on standard output (with `verbose` each after the old
// report's text, and the totals), "Would not undo ..." on standard error.
ClosingLines RunUndoCommand(bool verbose, bool dryRun, RunLog& log);

}  // namespace vantrel
