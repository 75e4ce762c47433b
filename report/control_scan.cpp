// The message control scan (see control_scan.h).
#include "report/control_scan.h"

#include <optional>
#include <string>
#include <utility>

#include "host/control_file.h"
#include "host/host_files.h"
#include "platform/files/dos_names.h"
#include "platform/files/record_file.h"
#include "platform/process/program_end.h"
#include "report/report_batch.h"
#include "report/report_pass.h"
#include "report/report_tables.h"

namespace vantrel {

namespace {

constexpr std::string_view kLookingStatus = "Looking for MESSAGE.CTL entries to process";

}  // namespace

namespace {

// One scan: its control file, the tables and setup made at the first
// selected report, and what it found.
struct Scan {
  const Settings& settings;
  const RunOptions& options;
  RunMode mode;
  Progress& progress;
  ReportKeeper* keeping;
  ByteSink* shown;
  ReportListener* listener;
  RecordFile& controlFile;
  std::optional<ReportTables> tables;  // built at the first selected report
  std::optional<RunSetup> setup;       // checked at the first selected report
  ScanOutcome outcome;

  // A report done: its record marked (once its file is on disk), the
  // listener told, in file order.
  void Finish(ReportResult result, const ControlRecord& record, std::int64_t index) {
    if (result.outcome != ReportOutcome::kLeftUnchanged && mode != RunMode::kDryRun) {
      progress.Status("Re-writing MESSAGE.CTL entry");
      MarkRecord(controlFile, record, static_cast<std::uint64_t>(index));
    }
    if (listener != nullptr) listener->ReportDone(result);
    outcome.results.push_back(std::move(result));
    progress.Status(kLookingStatus);
  }

  void WalkRecords(ReportBatch& batch);
  void CommitBatch(ReportBatch& batch);
};

void Scan::WalkRecords(ReportBatch& batch) {
  const std::string reportSubject = ReportSubject(settings);
  // The bar's total comes from a directory search, as it always has, not
  // from the open file: it only scales the bar (the loop goes by whole
  // records), and a run keeps making the file operations it always made.
  const std::optional<DirectoryEntry> entry = FindFirstEntry(ControlFile(settings).str());
  const auto controlTotal = entry ? static_cast<std::int32_t>(entry->size / kRecordSize) : 0;
  std::int32_t controlIndex = 0;
  ControlRecord record;
  // Only whole records are read; bytes after the last of them stay as they
  // are (a record the host is still writing, or a damaged tail).
  while (controlFile.HasWholeRecord()) {
    // Output lost ends the run between reports, each one whole.
    EndIfStandardOutputFailed();
    ++controlIndex;
    progress.ControlBar(controlIndex, controlTotal);
    const std::int64_t index = static_cast<std::int64_t>(controlFile.Position() / kRecordSize);
    controlFile.Read(record.bytes);
    if (!IsUnprocessedReport(record, reportSubject)) continue;

    // The first selected report builds the tables, is announced, and only
    // then are the settings checked (so the echo list's halt comes first).
    if (!tables) tables = BuildTables(settings, options, progress);
    // A GT16 message file holds ten messages: one already in the batch is
    // put in place before it is read again.
    if (!batch.RoomFor(LocateMessage(settings, record.messageNumber()).leafName)) {
      CommitBatch(batch);
    }
    // There is no work area any more; the status texts of a report's steps
    // are the program's own on purpose, kept for the sysops who know them.
    const std::string copying = "Copying " + MessageExtension(settings) + " file to work area";
    progress.Status(copying);
    if (!setup) setup.emplace(CheckRunSetup(settings, options, mode));
    ReportReading reading =
        ReadReport(*setup, *tables, progress, keeping, shown, record, index, &batch);
    // Its file waits in the batch under another name (two links to one
    // file): put in place first, then read afresh, it is found rebuilt.
    if (reading.waitsForBatch) {
      CommitBatch(batch);
      progress.Status(copying);
      reading = ReadReport(*setup, *tables, progress, keeping, shown, record, index, &batch);
    }
    batch.Add(std::move(reading), record, index);
  }
}

// Output lost while a batch went in place ends the run there.
void Scan::CommitBatch(ReportBatch& batch) {
  batch.Commit();
  EndIfStandardOutputFailed();
}

}  // namespace

ScanOutcome ScanControlFile(const Settings& settings, const RunOptions& options, RunMode mode,
                            Progress& progress, ReportKeeper* keeping, ByteSink* shown,
                            ReportListener* listener) {
  const bool dryRun = mode == RunMode::kDryRun;
  LockedControlFile control = OpenLockedControlFile(
      settings, dryRun ? ControlAccess::kReadOnly : ControlAccess::kReadWrite);
  RecordFile& controlFile = *control.file;
  Scan scan{settings, options, mode, progress, keeping, shown, listener, controlFile, {}, {}, {}};
  progress.Status(kLookingStatus);
  ReportBatch batch(
      keeping,
      [&](ReportResult result, const ControlRecord& record, std::int64_t index) {
        scan.Finish(std::move(result), record, index);
      },
      [&](const ControlRecord& record, std::int64_t index) {
        return RewriteReport(*scan.setup, *scan.tables, progress, keeping, shown, record, index, 1);
      });
  try {
    scan.WalkRecords(batch);
    batch.Commit();
  } catch (...) {
    // A report that ends the run ends it after the reports before it in
    // its batch are put in place; the first end is the one told.
    try {
      batch.Commit();
    } catch (...) {
    }
    throw;
  }
  EndIfStandardOutputFailed();
  ScanOutcome& outcome = scan.outcome;
  outcome.partialRecordBytes = controlFile.SizeInBytes() - controlFile.Position();
  // The marks go to disk once, at the end: a mark lost in a crash leaves a
  // rebuilt report unmarked, which the next run finds rebuilt and marks.
  controlFile.Flush();
  controlFile.Close();
  return std::move(outcome);
}

}  // namespace vantrel
