// MESSAGE.CTL: opening, locking, selecting and marking (see control_file.h).
#include "host/control_file.h"

#include <algorithm>

#include "host/host_files.h"
#include "platform/files/replacement_file.h"
#include "platform/process/program_end.h"
#include "support/text.h"

namespace vantrel {

namespace {

constexpr std::string_view kMissingControlFile = "You don't appear to have a MESSAGE.CTL in ";
constexpr std::string_view kControlFileInUse = "MESSAGE.CTL is in use by another Vantrel run";
constexpr std::string_view kCannotLock =
    "MESSAGE.CTL cannot be locked here: runs are not kept apart";
constexpr std::string_view kControlFileReplaced = "MESSAGE.CTL was replaced during the run";
constexpr std::string_view kProcessedMark = " (NT)";
constexpr std::size_t kSubjectCapacity = ControlRecord::kFieldWidth - 1;

// A field's text as the selection compares it, in place (every record of
// the control file is looked at): the bytes before its first NUL (none: no
// text), without the blanks around them.
std::string_view FieldText(const ControlRecord& record, std::size_t offset) {
  std::string_view field = record.Field(offset);
  const std::size_t nul = field.find('\0');
  if (nul == std::string_view::npos) return {};
  field = field.substr(0, nul);
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

// Whether a name field says `upper` (in upper case, no blank at either
// end), whatever the case of its letters a..z: its text before the first
// NUL, blanks around it dropped. Compared in place, as every record of the
// control file is looked at, and most differ in their first letter.
bool NameIs(const ControlRecord& record, std::size_t offset, std::string_view upper) {
  const std::string_view field = record.Field(offset);
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  for (const char wanted : upper) {
    if (at == field.size()) return false;
    const char c =
        field[at] >= 'a' && field[at] <= 'z' ? static_cast<char>(field[at] - 32) : field[at];
    if (c != wanted) return false;
    ++at;
  }
  while (at < field.size() && field[at] == ' ') ++at;
  return at < field.size() && field[at] == '\0';
}

}  // namespace

LockedControlFile OpenLockedControlFile(const Settings& settings, ControlAccess access) {
  // Without a message base the name below would point at the root directory.
  if (settings.messageBase.empty()) FatalError(kMissingControlFile);
  const std::string controlName = ControlFile(settings).str();
  const bool readOnly = access == ControlAccess::kReadOnly;
  LockedControlFile control;
  // A dry run only reads, so it works on a message base it may not write
  // and shares the lock with other readers, never with a writing run.
  control.file = RecordFile::TryOpen(controlName,
                                     readOnly ? RecordAccess::kReadOnly : RecordAccess::kReadWrite);
  if (!control.file) FatalError(kMissingControlFile + settings.messageBase);
  // Two runs on one message base would each rewrite from the same old text.
  control.lock = RunLock::Take(controlName, *control.file,
                               readOnly ? RunLockMode::kShared : RunLockMode::kExclusive);
  if (!control.lock) EndControlFileInUse();
  // Without a lock another run may replace the same files meanwhile.
  SetTemporaryNamesUniqueToRun(!control.lock->Held());
  if (!control.lock->Held()) NoteForStandardError(std::string(kCannotLock));
  // A file renamed over it between the open and the lock is one that
  // another run may lock now: this run is not alone.
  EndUnlessStillLocked(*control.file);
  return control;
}

void EndControlFileInUse() { FatalErrorTryLater(kControlFileInUse); }

std::string ReportSubject(const Settings& settings) {
  return settings.net + "/" + settings.node.str() + " - ECHOMAIL REPORT";
}

bool IsUnprocessedReport(const ControlRecord& record, std::string_view reportSubject) {
  if (!NameIs(record, ControlRecord::kFirstNameOffset, "NETMAIL SYSTEM")) return false;
  if (!NameIs(record, ControlRecord::kSecondNameOffset, "SYSOP")) return false;
  if ((record.flags() & kLeaveAloneFlagLow) != 0) return false;
  // The subject keeps its letter case.
  const std::string_view subject = FieldText(record, ControlRecord::kSubjectOffset);
  if (subject != reportSubject && subject != "ECHOMAIL REPORT") return false;
  if ((record.flags() & kLeaveAloneFlagHigh) != 0) return false;
  return record.firstByte() == 0;
}

void MarkSubject(ControlRecord& record) {
  const std::string subject = CharsToText(record.Field(ControlRecord::kSubjectOffset));
  std::string marked = subject + std::string(kProcessedMark);
  // A subject with blanks around it may leave no room for the mark.
  if (marked.size() > kSubjectCapacity) {
    marked =
        LeftChars(subject, kSubjectCapacity - kProcessedMark.size()) + std::string(kProcessedMark);
  }
  TextToChars(marked, record.MutableField(ControlRecord::kSubjectOffset));
}

std::string MarkedSubject(std::string_view subjectField) {
  ControlRecord record;
  const auto field = record.MutableField(ControlRecord::kSubjectOffset);
  std::copy_n(subjectField.begin(), std::min(subjectField.size(), field.size()), field.begin());
  MarkSubject(record);
  return std::string(record.Field(ControlRecord::kSubjectOffset));
}

void EndUnlessStillLocked(RecordFile& controlFile) {
  if (!controlFile.StillNamed()) FatalError(kControlFileReplaced);
}

void RewriteSubject(RecordFile& controlFile, std::uint64_t index, std::string_view subjectField) {
  EndUnlessStillLocked(controlFile);
  controlFile.Rewrite(index, [&](RecordBytes& bytes) {
    std::copy(subjectField.begin(), subjectField.end(),
              bytes.begin() + ControlRecord::kSubjectOffset);
  });
}

void MarkRecord(RecordFile& controlFile, const ControlRecord& record, std::uint64_t index) {
  ControlRecord marked = record;
  MarkSubject(marked);
  RewriteSubject(controlFile, index, marked.Field(ControlRecord::kSubjectOffset));
}

}  // namespace vantrel
