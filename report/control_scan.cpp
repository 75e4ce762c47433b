// The message control scan and the report pipeline (see control_scan.h).
#include "report/control_scan.h"

#include <optional>
#include <string>

#include "app/status_display.h"
#include "echodata/route_table.h"
#include "platform/dos_names.h"
#include "platform/error_screen.h"
#include "platform/record_file.h"
#include "report/classification.h"
#include "report/message_staging.h"
#include "report/report_rebuild.h"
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

void RunPipeline(ReportJob& job) {
  const std::string& ext = job.settings.messageExt.str();
  BuildRouteTable(job);
  ShowStatus("Copying " + ext + " file to work area");
  StageMessageFile(job);
  ShowStatus("Extracting section to work with");
  ExtractSection(job);
  switch (job.outcome) {
    case ReportOutcome::kRebuild:
      ShowStatus("Processing extracted section");
      ClassifyEchoes(job);
      ShowStatus("Re-building " + ext + " file");
      RebuildReport(job);
      ShowStatus("Deleting work files and replacing " + ext + " file");
      ReplaceMessageFile(job);
      ShowStatus("Re-writing MESSAGE.CTL entry");
      RewriteControlRecord(job);
      break;
    case ReportOutcome::kAlreadyRebuilt:
      // Replaced by an earlier run that stopped before its control record.
      RemoveStagingFiles(job);
      ShowStatus("Re-writing MESSAGE.CTL entry");
      RewriteControlRecord(job);
      break;
    case ReportOutcome::kLeaveUnchanged:
      RemoveStagingFiles(job);
      break;
  }
  ShowStatus(kLookingStatus);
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

void ScanControlFile(ReportJob& job) {
  const Settings& settings = job.settings;
  job.controlIndex = 0;
  // Without a message base the name below would point at the root directory.
  if (settings.messageBase.empty()) FatalError(kMissingControlFile);

  const std::string controlName = settings.messageBase + "\\MESSAGE.CTL";
  const std::optional<DirectoryEntry> entry = FindFirstEntry(controlName);
  job.controlTotal = entry ? static_cast<std::int32_t>(entry->size / kRecordSize) : 0;
  job.controlFile = RecordFile::TryOpen(controlName);
  if (!job.controlFile) FatalError(kMissingControlFile + settings.messageBase);
  // Two runs on one message base would each rewrite from the same old text.
  job.runLock = RunLock::Take(controlName, *job.controlFile, RunLockMode::kExclusive);
  if (!job.runLock) FatalError(kControlFileInUse);

  job.reportSubject = settings.net + "/" + settings.node.str() + " - ECHOMAIL REPORT";
  ShowStatus(kLookingStatus);
  while (!job.controlFile->AtEnd()) {
    ++job.controlIndex;
    ShowProgress(12, 16, job.controlIndex, job.controlTotal, kBarChar);
    job.controlFile->Read(job.controlRecord.bytes);
    if (IsUnprocessedReport(job.controlRecord, job.reportSubject)) RunPipeline(job);
  }
  job.controlFile->Close();
  job.controlFile.reset();
  job.runLock.reset();
}

void RewriteControlRecord(ReportJob& job) {
  ControlRecord& record = job.controlRecord;
  job.controlFile->MoveBackOneRecord();
  const std::string subject = CharsToText(record.Field(ControlRecord::kSubjectOffset));
  std::string marked = subject + std::string(kProcessedMark);
  // A subject with blanks around it may leave no room for the mark.
  if (marked.size() > kSubjectCapacity) {
    marked =
        LeftChars(subject, kSubjectCapacity - kProcessedMark.size()) + std::string(kProcessedMark);
  }
  TextToChars(marked, record.MutableField(ControlRecord::kSubjectOffset));
  job.controlFile->Write(record.bytes);
}

}  // namespace vantrel
