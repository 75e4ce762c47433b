// The journal of a run's kept originals: one line per rewritten report,
// telling an undo which message file to give back which bytes and which
// control record its old subject. Written line by line as the run goes,
// read whole by `vantrel --undo`; the format is described in
// doc/formats.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_keeper.h"

namespace vantrel {

// The journal's first line, and an entry's line, each with its CR LF.
std::string JournalHeader();
std::string JournalLine(const JournalledReport& entry);

// A journal read back: the entries in file order, and the numbers (from 1)
// of the lines that are not a well-formed header or entry, such as a line
// cut short by a power loss.
struct Journal {
  std::vector<JournalledReport> entries;
  std::vector<int> unreadableLines;
};
Journal ParseJournal(std::string_view text);

}  // namespace vantrel
