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

namespace vantrel {

struct JournalEntry {
  std::string messageFile;  // DOS name in GTMSGS, e.g. "00001.MES"
  std::uint16_t messageNumber = 0;
  std::uint32_t recordIndex = 0;  // record k of MESSAGE.CTL, counted from 0
  std::string keptFile;           // name in the run's folder
  std::uint64_t oldHash = 0;      // of the message file before the rewrite
  std::uint64_t newHash = 0;      // and after it
  std::string oldSubject;         // the record's 31-byte subject field before
};

// The journal's first line, and an entry's line, each with its CR LF.
std::string JournalHeader();
std::string JournalLine(const JournalEntry& entry);

// A journal read back: the entries in file order, and the numbers (from 1)
// of the lines that are not a well-formed header or entry, such as a line
// cut short by a power loss.
struct Journal {
  std::vector<JournalEntry> entries;
  std::vector<int> unreadableLines;
};
Journal ParseJournal(std::string_view text);

}  // namespace vantrel
