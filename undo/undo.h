// `vantrel --undo`: gives back what the newest kept run rewrote, report by
// report in reverse order, wherever nothing has touched the report since.
#pragma once

#include <string>
#include <vector>

#include "host/settings.h"
#include "platform/files/record_file.h"

namespace vantrel {

struct UndoResult {
  bool nothingToUndo = false;      // no kept run is left
  std::vector<std::string> undid;  // "Undid NAME, message N", in order
  // "Not undone: NAME, message N (changed since)", in order.
  std::vector<std::string> notUndone;
};

// Undoes the newest kept run of the message base, with MESSAGE.CTL open for
// reading and writing. A report is given back when its kept file still
// holds the old bytes, its message file holds the new bytes (or already
// the old ones) and its record's subject is the rewritten one (or already
// the old one): the old bytes go back through the safe replace, then the
// old subject field into the record, whose other bytes stay as they are
// now. When every report was given back the run's folder is removed,
// otherwise it is renamed with ".partial". A stop at any moment leaves
// each file old or new; undoing again finishes the work.
UndoResult UndoNewestRun(const Settings& settings, RecordFile& controlFile);

// The closing summary: "N report(s) undone, M not undone".
std::string UndoSummary(const UndoResult& result);

}  // namespace vantrel
