// The message control scan (see control_scan.h).
#include "report/control_scan.h"

#include <algorithm>
#include <optional>
#include <string>

#include "host/host_files.h"
#include "platform/files/dos_names.h"
#include "platform/files/record_file.h"
#include "platform/files/run_lock.h"
#include "platform/process/program_end.h"
#include "report/report_pass.h"
#include "report/report_tables.h"
#include "support/text.h"

namespace vantrel {

namespace {

constexpr std::string_view kMissingControlFile = "You don't appear to have a MESSAGE.CTL in ";
constexpr std::string_view kControlFileInUse = "MESSAGE.CTL is in use by another Vantrel run";
constexpr std::string_view kLookingStatus = "Looking for MESSAGE.CTL entries to process";
constexpr std::string_view kProcessedMark = " (NT)";
constexpr std::size_t kSubjectCapacity = ControlRecord::kFieldWidth - 1;
constexpr std::uint8_t kExcludedFlagA = 0x10;
constexpr std::uint8_t kExcludedFlagB = 0x20;

// A name field as the selection compares it: case and surrounding blanks
// do not count.
std::string NameOf(const ControlRecord& record, std::size_t offset) {
  return Strip(UpperCase(CharsToText(record.Field(offset))), 'B', ' ');
}

// The subject as it was when the record was selected, marked; every other
// byte as the host has it now.
void MarkRecord(RecordFile& controlFile, const ControlRecord& record, std::int64_t index) {
  ControlRecord marked = record;
  MarkSubject(marked);
  controlFile.Rewrite(static_cast<std::uint64_t>(index), [&](RecordBytes& bytes) {
    std::copy_n(marked.bytes.begin() + ControlRecord::kSubjectOffset, ControlRecord::kFieldWidth,
                bytes.begin() + ControlRecord::kSubjectOffset);
  });
}

}  // namespace

bool IsUnprocessedReport(const ControlRecord& record, std::string_view reportSubject) {
  if (NameOf(record, ControlRecord::kFirstNameOffset) != "NETMAIL SYSTEM") return false;
  if (NameOf(record, ControlRecord::kSecondNameOffset) != "SYSOP") return false;
  if ((record.flags() & kExcludedFlagA) != 0) return false;
  // The subject keeps its letter case.
  const std::string subject =
      Strip(CharsToText(record.Field(ControlRecord::kSubjectOffset)), 'B', ' ');
  if (subject != reportSubject && subject != "ECHOMAIL REPORT") return false;
  if ((record.flags() & kExcludedFlagB) != 0) return false;
  return record.firstByte() == 0;
}

LockedControlFile OpenLockedControlFile(const Settings& settings, bool readOnly) {
  // Without a message base the name below would point at the root directory.
  if (settings.messageBase.empty()) FatalError(kMissingControlFile);
  const std::string controlName = ControlFile(settings).str();
  LockedControlFile control;
  // A dry run only reads, so it works on a message base it may not write
  // and shares the lock with other readers, never with a writing run.
  control.file = RecordFile::TryOpen(controlName,
                                     readOnly ? RecordAccess::kReadOnly : RecordAccess::kReadWrite);
  if (!control.file) FatalError(kMissingControlFile + settings.messageBase);
  // Two runs on one message base would each rewrite from the same old text.
  control.lock = RunLock::Take(controlName, *control.file,
                               readOnly ? RunLockMode::kShared : RunLockMode::kExclusive);
  if (!control.lock) FatalError(kControlFileInUse);
  return control;
}

ScanOutcome ScanControlFile(const Settings& settings, const RunOptions& options, RunMode mode,
                            Progress& progress, ReportKeeper* keeping, ByteSink* shown) {
  const bool dryRun = mode == RunMode::kDryRun;
  LockedControlFile control = OpenLockedControlFile(settings, dryRun);
  std::optional<RecordFile>& controlFile = control.file;
  const std::optional<DirectoryEntry> entry = FindFirstEntry(ControlFile(settings).str());
  const auto controlTotal = entry ? static_cast<std::int32_t>(entry->size / kRecordSize) : 0;

  const std::string reportSubject =
      settings.net + "/" + settings.node.str() + " - ECHOMAIL REPORT";
  ScanOutcome outcome;
  std::optional<ReportTables> tables;  // built at the first selected report
  std::optional<RunSetup> setup;       // checked at the first selected report
  progress.Status(kLookingStatus);
  std::int32_t controlIndex = 0;
  ControlRecord record;
  // Only whole records are read; bytes after the last of them stay as they
  // are (a record the host is still writing, or a damaged tail).
  while (controlFile->HasWholeRecord()) {
    ++controlIndex;
    progress.ControlBar(controlIndex, controlTotal);
    const std::int64_t index = static_cast<std::int64_t>(controlFile->Position() / kRecordSize);
    controlFile->Read(record.bytes);
    if (!IsUnprocessedReport(record, reportSubject)) continue;

    // The first selected report builds the tables, is announced, and only
    // then are the settings checked (so the echo list's halt comes first).
    if (!tables) tables = BuildTables(settings, options, progress);
    progress.Status("Copying " + settings.messageExt.str() + " file to work area");
    if (!setup) setup.emplace(CheckRunSetup(settings, options, mode));
    ReportResult result = RewriteReport(*setup, *tables, progress, keeping, shown, record, index);
    if (result.outcome != ReportOutcome::kLeftUnchanged && !dryRun) {
      progress.Status("Re-writing MESSAGE.CTL entry");
      MarkRecord(*controlFile, record, index);
    }
    outcome.results.push_back(std::move(result));
    progress.Status(kLookingStatus);
  }
  outcome.partialRecordBytes = controlFile->SizeInBytes() - controlFile->Position();
  controlFile->Close();
  return outcome;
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

}  // namespace vantrel
