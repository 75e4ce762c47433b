// Where the commit of a rewritten report tells what it is about to replace,
// so that the old bytes can be kept for an undo (undo/kept_runs.h keeps
// them). The report pass knows only this seam, not how or where they are
// kept.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// What the commit of one report tells the keeping, just before its rename.
struct ReportToKeep {
  std::string messageHostPath;  // the message file as it is replaced
  std::string messageFile;      // its DOS name in GTMSGS, e.g. "00001.MES"
  std::uint16_t messageNumber = 0;
  std::uint32_t recordIndex = 0;
  std::string oldSubject;     // the record's subject field before
  std::uint64_t oldHash = 0;  // of the message file as it was read
  std::uint64_t newHash = 0;  // of the replacement's bytes
};

class ReportKeeper {
 public:
  // Keeps the message file's present bytes before it is replaced; a
  // failure ends the run, before the report is replaced.
  virtual void Keep(const ReportToKeep& report) = 0;

 protected:
  ~ReportKeeper() = default;
};

}  // namespace vantrel
