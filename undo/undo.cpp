// Undoing the newest kept run (see undo.h).
#include "undo/undo.h"

#include <optional>

#include "host/host_files.h"
#include "platform/files/kept_files.h"
#include "platform/process/interrupts.h"
#include "platform/process/program_end.h"
#include "undo/kept_runs.h"
#include "undo/report_undo.h"
#include "undo/undo_journal.h"

namespace vantrel {

namespace {

std::string ReportName(const JournalledReport& entry) {
  return entry.messageFile + ", message " + std::to_string(entry.messageNumber);
}

// What undoing one run folder did, or (a dry run) would do.
struct FolderUndo {
  UndoResult lines;
  int givenBackNow = 0;  // reports written back by this undo
};

// The line of a report given back, or to be.
std::string UndidLine(const ReportUndo& plan, const JournalledReport& entry, UndoMode mode) {
  if (mode == UndoMode::kUndo) return "Undid " + ReportName(entry);
  if (plan.step == ReportUndo::Step::kSection && plan.section->putBack) {
    return "Would put back message " + std::to_string(entry.messageNumber) + "'s section in " +
           entry.messageFile;
  }
  return "Would undo " + ReportName(entry);
}

// Gives back (or plans) each report of a run folder's journal, last first.
// A ".partial" folder's reports given back before are passed over quietly.
FolderUndo UndoFolder(const KeptDirectory& folder, const RunFolder& run, const Journal& journal,
                      const Settings& settings, RecordFile& controlFile, UndoMode mode) {
  FolderUndo undo;
  for (const int line : journal.unreadableLines) {
    undo.lines.notUndone.push_back("Not undone: " + std::string(kJournalName) + " line " +
                                   std::to_string(line) + " of " + run.name + " (unreadable)");
  }
  PlannedFiles planned;
  PlannedFiles* const dry = mode == UndoMode::kDryRun ? &planned : nullptr;
  for (std::size_t index = journal.entries.size(); index-- > 0;) {
    // Output lost ends the undo between reports, each one whole.
    EndIfStandardOutputFailed();
    const JournalledReport& entry = journal.entries[index];
    const ReportUndo plan =
        PlanReportUndo(journal.entries, index, folder, settings, controlFile, dry);
    const bool given =
        plan.step != ReportUndo::Step::kChanged &&
        (mode == UndoMode::kDryRun || CarryOut(plan, entry, folder, settings, controlFile));
    if (!given) {
      undo.lines.notUndone.push_back(
          mode == UndoMode::kUndo ? "Not undone: " + ReportName(entry) + " (changed since)"
                                  : "Would not undo " + ReportName(entry) + " (changed since)");
      continue;
    }
    // A stop from here on counts the report as undone.
    if (mode == UndoMode::kUndo) CountInterruptWorkDone();
    if (plan.Writes()) ++undo.givenBackNow;
    if (run.partial && !plan.Writes()) continue;
    undo.lines.undid.push_back(UndidLine(plan, entry, mode));
    if (mode == UndoMode::kDryRun) {
      undo.lines.oldTexts.push_back("==> " + ReportName(entry) + " <==\n" +
                                    OldReportText(entry, folder, settings));
    }
  }
  return undo;
}

// After a real undo of a folder: removed when nothing of it is left to
// undo, else kept as ".partial".
void CloseFolder(const KeptDirectory& runs, const RunFolder& run, const RunFolderContents& contents,
                 bool leftNothing) {
  if (leftNothing) {
    RemoveRunFolder(runs, run.name, contents, true);
  } else if (!run.partial) {
    runs.Rename(run.name, run.name + std::string(kPartialSuffix));
  }
  runs.Flush();
}

// A folder holding what Vantrel did not write, or kept files its journal
// does not list, is set aside as ".partial" (a dry run only says so);
// false when nothing stands against undoing it.
bool SetAside(const KeptDirectory& runs, const RunFolder& run, const RunFolderContents& contents,
              UndoMode mode, std::vector<std::string>& lines) {
  if (contents.foreign.empty() && contents.unlisted.empty()) return false;
  const std::string partial = run.partial ? run.name : run.name + std::string(kPartialSuffix);
  if (mode == UndoMode::kUndo && !run.partial) {
    runs.Rename(run.name, partial);
    runs.Flush();
  }
  const bool dryRun = mode == UndoMode::kDryRun;
  for (const std::string& entry : contents.foreign) {
    const std::string holds = " holds " + entry + ", which Vantrel did not write";
    lines.push_back(dryRun ? "Would not undo " + run.name + ": it" + holds +
                                 "; it would be renamed " + partial
                           : "Not undone: " + partial + holds);
  }
  if (!contents.unlisted.empty()) lines.push_back(UnlistedFilesLine(run.name, dryRun));
  return true;
}

}  // namespace

UndoResult UndoNewestRun(const Settings& settings, RecordFile& controlFile, UndoMode mode) {
  UndoResult result;
  const std::optional<KeptDirectory> place = OpenKeptRuns(settings, false);
  std::vector<RunFolder> runs;
  if (place) {
    runs = RunFoldersIn(*place);
    if (mode == UndoMode::kUndo) FinishRemovals(*place, runs);
  }
  for (std::size_t i = runs.size(); i-- > 0;) {
    const RunFolder& run = runs[i];
    if (run.removed || !run.real) continue;
    const std::optional<KeptDirectory> folder = place->Folder(run.name);
    if (!folder) continue;  // no real folder (any more)
    const RunFolderContents contents = LookInto(*folder);
    // A ".partial" folder set aside before stays so, passed over quietly.
    if (run.partial && (!contents.foreign.empty() || !contents.unlisted.empty())) continue;
    if (SetAside(*place, run, contents, mode, result.notUndone)) return result;
    if (contents.Empty()) {
      // Nothing of it to give back: a run stopped before its first report is
      // passed over for the run before; a ".partial" folder ends the undo
      // as one retried in vain does.
      if (mode == UndoMode::kUndo) RemoveRunFolder(*place, run.name, contents, true);
      if (!run.partial) continue;
      result.passedOver.push_back("Nothing more to undo in " + run.name);
      return result;
    }
    FolderUndo undo = UndoFolder(*folder, run, contents.journal, settings, controlFile, mode);
    const bool gaveBack = !run.partial || undo.givenBackNow > 0;
    if (!gaveBack) result.passedOver.push_back("Nothing more to undo in " + run.name);
    // A ".partial" folder left with nothing to undo ends the undo too, as a
    // run undone whole does: a stop while its retry removed it must not make
    // the next undo take the run before as well.
    const bool leftNothing = undo.lines.notUndone.empty();
    const bool taken = gaveBack || leftNothing;
    if (taken) {
      undo.lines.passedOver = std::move(result.passedOver);
      result = std::move(undo.lines);
    }
    if (mode == UndoMode::kUndo && taken) {
      // The records given back are on disk before the folder that could
      // give them back again goes.
      controlFile.Flush();
      CloseFolder(*place, run, contents, leftNothing);
    }
    if (taken) return result;
  }
  result.nothingToUndo = true;
  return result;
}

std::string UndoSummary(const UndoResult& result, UndoMode mode) {
  const std::size_t undone = result.undid.size();
  const std::string reports = std::to_string(undone) + (undone == 1 ? " report" : " reports");
  const std::string notUndone = std::to_string(result.notUndone.size());
  if (mode == UndoMode::kDryRun) return reports + " would be undone, " + notUndone + " not";
  return reports + " undone, " + notUndone + " not undone";
}

}  // namespace vantrel
