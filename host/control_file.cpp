// MESSAGE.CTL: opening, locking, selecting and marking (see control_file.h).
#include "host/control_file.h"

#include <algorithm>

#include "host/host_files.h"
#include "platform/process/program_end.h"
#include "support/text.h"

namespace vantrel {

namespace {

constexpr std::string_view kMissingControlFile = "You don't appear to have a MESSAGE.CTL in ";
constexpr std::string_view kControlFileInUse = "MESSAGE.CTL is in use by another Vantrel run";
constexpr std::string_view kProcessedMark = " (NT)";
constexpr std::size_t kSubjectCapacity = ControlRecord::kFieldWidth - 1;

// A name field as the selection compares it: case and surrounding blanks
// do not count.
std::string NameOf(const ControlRecord& record, std::size_t offset) {
  return TrimBlanks(UpperCase(CharsToText(record.Field(offset))));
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
  return control;
}

void EndControlFileInUse() { FatalErrorTryLater(kControlFileInUse); }

std::string ReportSubject(const Settings& settings) {
  return settings.net + "/" + settings.node.str() + " - ECHOMAIL REPORT";
}

bool IsUnprocessedReport(const ControlRecord& record, std::string_view reportSubject) {
  if (NameOf(record, ControlRecord::kFirstNameOffset) != "NETMAIL SYSTEM") return false;
  if (NameOf(record, ControlRecord::kSecondNameOffset) != "SYSOP") return false;
  if ((record.flags() & kLeaveAloneFlagLow) != 0) return false;
  // The subject keeps its letter case.
  const std::string subject = TrimBlanks(CharsToText(record.Field(ControlRecord::kSubjectOffset)));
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

void RewriteSubject(RecordFile& controlFile, std::uint64_t index, std::string_view subjectField) {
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
