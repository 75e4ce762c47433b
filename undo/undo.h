// `vantrel --undo`: gives back what the newest kept run rewrote, report by
// report in reverse order, wherever nothing has touched the report since;
// `vantrel --undo -n` only says what it would do.
#pragma once

#include <string>
#include <vector>

#include "host/settings.h"
#include "platform/files/record_file.h"

namespace vantrel {

enum class UndoMode {
  kUndo,
  kDryRun,  // nothing written: MESSAGE.CTL may be open for reading only
};

struct UndoResult {
  bool nothingToUndo = false;  // no kept run is left to undo
  // "Nothing more to undo in NAME.partial", for each ".partial" folder
  // retried in vain, newest first.
  std::vector<std::string> passedOver;
  // "Undid NAME, message N" (a dry run: "Would undo NAME, message N" or
  // "Would put back message N's section in NAME"), in order.
  std::vector<std::string> undid;
  // A dry run: the old text of each report in `undid` as a dry run shows a
  // rebuilt one, its title line first, LF line ends.
  std::vector<std::string> oldTexts;
  // "Not undone: NAME, message N (changed since)" (a dry run: "Would not
  // undo NAME, message N (changed since)"), in order.
  std::vector<std::string> notUndone;
};

// Undoes the newest kept run of the message base. A report is given back
// when its kept file still holds the old bytes, its message file holds the
// new bytes (or already the old ones), or, in a GT16 file the host changed
// since, its own section still holds what the run wrote (section_restore.h),
// and its record's subject is the rewritten one (or already the old one):
// the old bytes go back through the safe replace, then the old subject
// field into the record, whose other bytes stay as they are now. When every
// report was given back the run's folder is removed, otherwise it is
// renamed with ".partial". A ".partial" folder newer than the newest run is
// retried first: when the retry gives back at least one report the undo
// ends there, and so it does when nothing of the folder is left to undo
// (it is removed); otherwise it is passed over for the run before. A stop at any moment leaves each
// file old or new; undoing again finishes the work. A dry run decides the
// same and writes nothing.
UndoResult UndoNewestRun(const Settings& settings, RecordFile& controlFile,
                         UndoMode mode = UndoMode::kUndo);

// The closing summary: "N report(s) undone, M not undone" (a dry run: "N
// report(s) would be undone, M not").
std::string UndoSummary(const UndoResult& result, UndoMode mode = UndoMode::kUndo);

}  // namespace vantrel
