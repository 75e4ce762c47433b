// One report of a kept run given back, or only looked at (see
// report_undo.h).
#include "undo/report_undo.h"

#include <limits>

#include "host/control_file.h"
#include "host/control_record.h"
#include "host/host_files.h"
#include "platform/files/kept_files.h"
#include "report/report_pass.h"
#include "support/content_hash.h"

namespace vantrel {

namespace {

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

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// What becomes of the message file; kChanged when it cannot be given back.
// A message file already old needs no kept file (a run stopped before this
// report's rename, or an undo after it).
ReportUndo PlanFile(const std::vector<JournalledReport>& entries, std::size_t index,
                    const KeptDirectory& folder, const Settings& settings,
                    const std::string* planned) {
  const JournalledReport& entry = entries[index];
  ReportUndo plan;
  const std::string messageDosName = MessageFile(settings, entry.messageFile).str();
  std::optional<std::uint64_t> present;
  if (planned) {
    present = HashOf(*planned);
  } else if (const std::optional<FingerprintedFile> file = FingerprintOf(messageDosName)) {
    present = file->hash;
    plan.looked = file->identity;
  }
  if (!present) return plan;
  if (*present == entry.newHash) {
    if (folder.HashOf(entry.keptFile) == entry.oldHash) plan.step = ReportUndo::Step::kWholeFile;
  } else if (IsOldBytes(entries, index, *present)) {
    plan.step = ReportUndo::Step::kFileIsOld;
  } else {
    // A file the host changed since may still hold the report's section.
    plan.section = PlanSectionPutBack(settings, entry, folder, messageDosName, planned);
    if (plan.section) plan.step = ReportUndo::Step::kSection;
  }
  return plan;
}

// The message file as the planned undo of a report would leave it.
void NotePlannedFile(const ReportUndo& plan, const JournalledReport& entry,
                     const KeptDirectory& folder, PlannedFiles& planned) {
  if (plan.step == ReportUndo::Step::kWholeFile) {
    planned[entry.messageFile] = folder.Read(entry.keptFile, kNoLimit, "too large").value_or("");
  } else if (plan.step == ReportUndo::Step::kSection) {
    planned[entry.messageFile] = plan.section->putBack.value_or(plan.section->current.bytes);
  }
}

}  // namespace

ReportUndo PlanReportUndo(const std::vector<JournalledReport>& entries, std::size_t index,
                          const KeptDirectory& folder, const Settings& settings,
                          RecordFile& controlFile, PlannedFiles* planned) {
  const JournalledReport& entry = entries[index];
  const std::string* plannedFile = nullptr;
  if (planned) {
    const auto found = planned->find(entry.messageFile);
    if (found != planned->end()) plannedFile = &found->second;
  }
  ReportUndo plan = PlanFile(entries, index, folder, settings, plannedFile);
  if (plan.step == ReportUndo::Step::kChanged) return plan;

  ControlRecord record;
  if (!controlFile.ReadAt(entry.recordIndex, record.bytes) ||
      record.messageNumber() != entry.messageNumber) {
    return ReportUndo{};
  }
  const std::string_view now = record.Field(ControlRecord::kSubjectOffset);
  plan.recordNew = now == MarkedSubject(entry.oldSubject);
  if (!plan.recordNew && now != entry.oldSubject) return ReportUndo{};
  if (planned) NotePlannedFile(plan, entry, folder, *planned);
  return plan;
}

bool CarryOut(const ReportUndo& plan, const JournalledReport& entry, const KeptDirectory& folder,
              const Settings& settings, RecordFile& controlFile) {
  const std::string messageDosName = MessageFile(settings, entry.messageFile).str();
  const std::string& linkRoot = settings.messageBase.str();
  // A host write since the look leaves the file as the host made it.
  if (plan.step == ReportUndo::Step::kWholeFile &&
      !folder.GiveBack(entry.keptFile, messageDosName, linkRoot, plan.looked)) {
    return false;
  }
  if (plan.step == ReportUndo::Step::kSection &&
      !PutBackSection(*plan.section, messageDosName, linkRoot)) {
    return false;
  }
  if (plan.recordNew) RewriteSubject(controlFile, entry.recordIndex, entry.oldSubject);
  return true;
}

std::string OldReportText(const JournalledReport& entry, const KeptDirectory& folder,
                          const Settings& settings) {
  const std::string old = folder.Read(entry.keptFile, kNoLimit, "too large").value_or("");
  std::string_view own = old;
  const std::optional<JournalledReport::Sections>& at = entry.sections;
  if (at && at->oldStart <= own.size() && at->oldLength <= own.size() - at->oldStart) {
    own = own.substr(at->oldStart, at->oldLength);
  } else if (IsGt16(settings)) {
    const int sectionNumber = LocateMessage(settings, entry.messageNumber).sectionNumber;
    const std::optional<ByteSpan> span = FindMessageSection(old, sectionNumber);
    own = span ? own.substr(span->start, span->length) : std::string_view();
  }
  std::string text;
  for (std::size_t start = 0; start < own.size();) {
    const MessageLine line = MessageLineAt(own, start);
    text.append(own.substr(start, line.end - start)).append("\n");
    start = line.next;
  }
  return text;
}

}  // namespace vantrel
