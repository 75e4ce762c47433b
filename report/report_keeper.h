// Where the commit of a rewritten report tells what it is about to replace,
// so that the old bytes can be kept for an undo (undo/kept_runs.h keeps
// them). The report pass knows only this seam, not how or where they are
// kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/replacement_file.h"

namespace vantrel {

// One rewritten report as the undo journal records it (one line each,
// undo/undo_journal.h) and the commit tells it to the keeping.
struct JournalledReport {
  std::string messageFile;  // DOS name in GTMSGS, e.g. "00001.MES"
  std::uint16_t messageNumber = 0;
  std::uint32_t recordIndex = 0;  // record k of MESSAGE.CTL, counted from 0
  std::string keptFile;           // name in the run's folder, given by the keeping
  std::uint64_t oldHash = 0;      // of the message file before the rewrite
  std::uint64_t newHash = 0;      // and after it
  std::string oldSubject;         // the record's 31-byte subject field before
  // The report's own section (GT16: from its marker line to the next one or
  // the end of the file; GT15: the whole file), so that an undo can put
  // back that section alone in a file the host changed since. A journal
  // line of the first form has none.
  struct Sections {
    std::uint64_t oldStart = 0;  // where it lies in the file before
    std::uint64_t oldLength = 0;
    std::uint64_t newLength = 0;  // and what it is in the file after
    std::uint64_t newHash = 0;
    friend bool operator==(const Sections&, const Sections&) = default;
  };
  std::optional<Sections> sections;
};

// A report about to be replaced, and where its message file is (a link's
// target).
struct ReportToKeep {
  std::string messageHostPath;
  JournalledReport report;
};

class ReportKeeper {
 public:
  // Keeps the present bytes of each message file before any of them is
  // replaced (a batch of reports, in their order); a failure ends the run,
  // before any of them is replaced.
  virtual void KeepAll(const std::vector<ReportToKeep>& reports) = 0;
  // The same for one report.
  void Keep(const std::string& messageHostPath, const JournalledReport& report) {
    KeepAll({ReportToKeep{messageHostPath, report}});
  }
  // The folder and name where a leftover of an earlier run found under the
  // temporary name of the message file `fileName` is moved (no folder: it
  // is removed then).
  virtual ReplacementFile::LeftoverTarget LeftoverPlace(std::string_view /*fileName*/) {
    return {};
  }

 protected:
  ~ReportKeeper() = default;
};

}  // namespace vantrel
