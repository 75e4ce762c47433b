// One report of a kept run given back: first what the undo would do with
// it (looked at only, nothing written: all a dry undo does), then, for a
// real undo, that done. The calling sequence, report by report from the
// journal's last line to its first:
//
//   ReportUndo plan = PlanReportUndo(entries, index, folder, settings, control);
//   if (plan.step != ReportUndo::Step::kChanged) CarryOut(plan, entry, folder, ...);
//       false: the message file changed between the look and the write
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/settings.h"
#include "platform/files/file_identity.h"
#include "platform/files/kept_files.h"
#include "platform/files/record_file.h"
#include "report/report_keeper.h"
#include "undo/section_restore.h"

namespace vantrel {

struct ReportUndo {
  enum class Step {
    kChanged,    // something changed since the run: left as it is
    kWholeFile,  // the kept file replaces the message file
    kSection,    // the report's section is put back in a changed file
    kFileIsOld,  // the message file is already old (only the record may be left)
  };
  Step step = Step::kChanged;
  bool recordNew = false;                 // the record still holds the rewritten subject
  std::optional<SectionPutBack> section;  // kSection
  // kWholeFile: the message file as looked at, which must still be there
  // just before the kept bytes replace it (the change test of a run).
  FileIdentity looked;

  // Whether giving the report back writes anything: false for a report an
  // earlier undo already gave back whole.
  bool Writes() const {
    return step == Step::kWholeFile || recordNew ||
           (step == Step::kSection && section->putBack.has_value());
  }
};

// A dry undo writes nothing, so what it has planned for a message file
// (by its name in GTMSGS) stands in for the file: the bytes it would hold.
using PlannedFiles = std::map<std::string, std::string>;

// Looks at report `index` of the journal; a dry undo passes `planned`,
// which then gets the message file as this report's undo would leave it.
ReportUndo PlanReportUndo(const std::vector<JournalledReport>& entries, std::size_t index,
                          const KeptDirectory& folder, const Settings& settings,
                          RecordFile& controlFile, PlannedFiles* planned = nullptr);

// Gives the report back as planned: the message file first, then the
// record's subject; false when the file changed since the look (nothing is
// written then).
bool CarryOut(const ReportUndo& plan, const JournalledReport& entry, const KeptDirectory& folder,
              const Settings& settings, RecordFile& controlFile);

// The report's old text as a dry run shows a rebuilt one: its own section
// of the kept file (GT15: the whole file), each line ended by LF.
std::string OldReportText(const JournalledReport& entry, const KeptDirectory& folder,
                          const Settings& settings);

}  // namespace vantrel
