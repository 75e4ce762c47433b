// Undoing the newest kept run (see undo.h).
#include "undo/undo.h"

#include <optional>

#include "host/control_file.h"
#include "host/control_record.h"
#include "host/host_files.h"
#include "platform/files/dos_names.h"
#include "platform/files/kept_files.h"
#include "platform/process/interrupts.h"
#include "platform/process/program_end.h"
#include "undo/kept_runs.h"
#include "undo/section_restore.h"
#include "undo/undo_journal.h"

namespace vantrel {

namespace {

std::string ReportName(const JournalledReport& entry) {
  return entry.messageFile + ", message " + std::to_string(entry.messageNumber);
}

// Whether `hash` is the message file as it was before `entry` or before an
// earlier report of the same file: an undo stopped midway may have taken
// the file back further than this report.
bool IsOldBytes(const std::vector<JournalledReport>& entries, std::size_t entry,
                std::uint64_t hash) {
  for (std::size_t i = 0; i <= entry; ++i) {
    if (entries[i].messageFile == entries[entry].messageFile && entries[i].oldHash == hash) {
      return true;
    }
  }
  return false;
}

// Gives report `index` of the journal back; false when something has
// changed since the run.
bool UndoReport(const std::vector<JournalledReport>& entries, std::size_t index,
                const HostPlace& folder, const Settings& settings, RecordFile& controlFile) {
  const JournalledReport& entry = entries[index];
  const HostPlace kept = folder.Child(entry.keptFile);
  if (HashOfFile(kept.host.str(), kept.dos.str()) != entry.oldHash) return false;

  const std::string messageDosName = MessageFile(settings, entry.messageFile).str();
  const std::optional<std::string> messagePath = HostPath(messageDosName);
  if (!messagePath) return false;
  const std::optional<std::uint64_t> present = HashOfFile(*messagePath, messageDosName);
  if (!present) return false;
  const bool fileNew = *present == entry.newHash;
  // A file the host changed since may still hold the report's section.
  std::optional<SectionPutBack> section;
  if (!fileNew && !IsOldBytes(entries, index, *present)) {
    section = PlanSectionPutBack(settings, entry, kept, messageDosName);
    if (!section) return false;
  }

  ControlRecord record;
  if (!controlFile.ReadAt(entry.recordIndex, record.bytes)) return false;
  if (record.messageNumber() != entry.messageNumber) return false;
  const std::string_view now = record.Field(ControlRecord::kSubjectOffset);
  const bool recordNew = now == MarkedSubject(entry.oldSubject);
  if (!recordNew && now != entry.oldSubject) return false;

  if (fileNew) ReplaceWithCopyOf(kept.host.str(), messageDosName, settings.messageBase.str());
  if (section && !PutBackSection(*section, messageDosName, settings.messageBase.str())) {
    return false;
  }
  if (recordNew) RewriteSubject(controlFile, entry.recordIndex, entry.oldSubject);
  return true;
}

}  // namespace

UndoResult UndoNewestRun(const Settings& settings, RecordFile& controlFile) {
  UndoResult result;
  const KeptRunsPlace place = KeptRunsPlaceOf(settings);
  std::optional<RunFolder> newest;
  for (RunFolder& folder : RunFoldersAmong(NamesInDirectory(place.runs.host.str()))) {
    if (!folder.partial) newest = std::move(folder);
  }
  if (!newest) {
    result.nothingToUndo = true;
    return result;
  }
  const HostPlace folder = place.runs.Child(newest->name);
  const HostPlace journalFile = folder.Child(kJournalName);
  // A folder without a journal (a run stopped before it wrote one, or a
  // removal stopped halfway) has nothing to give back.
  const Journal journal =
      ParseJournal(ReadWholeFile(journalFile.host.str(), journalFile.dos.str()).value_or(""));

  for (const int line : journal.unreadableLines) {
    result.notUndone.push_back("Not undone: " + std::string(kJournalName) + " line " +
                               std::to_string(line) + " of " + newest->name + " (unreadable)");
  }
  for (std::size_t index = journal.entries.size(); index-- > 0;) {
    // Output lost ends the undo between reports, each one whole.
    EndIfStandardOutputFailed();
    const std::string name = ReportName(journal.entries[index]);
    if (UndoReport(journal.entries, index, folder, settings, controlFile)) {
      // A stop from here on counts the report as undone.
      CountInterruptWorkDone();
      result.undid.push_back("Undid " + name);
    } else {
      result.notUndone.push_back("Not undone: " + name + " (changed since)");
    }
  }

  if (result.notUndone.empty()) {
    RemoveRunFolder(folder);
  } else {
    RenameEntry(folder.host.str(), folder.host.str() + std::string(kPartialSuffix),
                folder.dos.str());
  }
  FlushDirectory(place.runs.host.str(), place.runs.dos.str());
  return result;
}

std::string UndoSummary(const UndoResult& result) {
  const std::size_t undone = result.undid.size();
  return std::to_string(undone) + (undone == 1 ? " report" : " reports") + " undone, " +
         std::to_string(result.notUndone.size()) + " not undone";
}

}  // namespace vantrel
