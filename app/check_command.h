// `vantrel --check`: reads what a run reads and writes nothing (MESSAGE.CTL
// only under the shared lock, no log, no screen), and says on standard
// output, one line per item, what a run would find: GTPATH, each drive the
// host's files use, each host file with its host path and state,
// VANTREL.CNF's values, today with its stamp, the oldest and newest
// arrivals in MAILIN and the reports waiting; each setting with where its
// value came from. Then the warnings and the errors (what would end a run,
// in the run's own words) and their count.
#pragma once

#include "app/closing_lines.h"

namespace vantrel {

// Exit 0 when a run would work, 1 when it would end with an error; another
// run holding MESSAGE.CTL ends the check as it ends a run (exit 75).
ClosingLines RunCheckCommand();

}  // namespace vantrel
