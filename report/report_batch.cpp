// The rebuilt reports of a run put in place in batches (see report_batch.h).
#include "report/report_batch.h"

#include <utility>

#include "platform/process/environment.h"
#include "support/decimal_digits.h"

namespace vantrel {

namespace {

// The batch's size: a test may make it smaller, to span batches with few
// reports.
std::size_t BatchLimit() {
  const std::optional<std::string> value = EnvironmentVariable("VANTREL_TEST_BATCH");
  const std::optional<int> limit = value ? DecimalValue<int>(*value) : std::nullopt;
  if (!limit || *limit < 1 || static_cast<std::size_t>(*limit) > kBatchReports) {
    return kBatchReports;
  }
  return static_cast<std::size_t>(*limit);
}

// Steps 2 and 3: the change test of each, then the rest kept for undo; the
// ones still to replace.
std::vector<std::size_t> KeepUnchanged(const std::vector<PendingReplacement*>& pending,
                                       ReportKeeper* keeping) {
  std::vector<std::size_t> unchanged;
  std::vector<ReportToKeep> keep;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    PendingReplacement& report = *pending[i];
    if (!report.file.StillReplaces(report.read)) continue;
    unchanged.push_back(i);
    keep.push_back({report.file.TargetPath(), report.journal});
  }
  if (keeping != nullptr) keeping->KeepAll(keep);
  return unchanged;
}

}  // namespace

std::vector<bool> PutInPlaceTogether(const std::vector<PendingReplacement*>& pending,
                                     ReportKeeper* keeping) {
  std::vector<bool> standing(pending.size(), false);
  if (pending.empty()) return standing;
  std::vector<ReplacementFile*> files;
  for (PendingReplacement* report : pending) files.push_back(&report->file);
  ReplacementFile::PrepareTogether(files);
  std::vector<ReplacementFile*> placed;
  for (const std::size_t i : KeepUnchanged(pending, keeping)) {
    PendingReplacement& report = *pending[i];
    standing[i] = report.file.PutInPlace(&report.read);
    if (standing[i]) placed.push_back(&report.file);
  }
  // Step 5: a directory's flush puts every rename in it on disk.
  for (std::size_t i = 0; i < placed.size(); ++i) {
    bool flushed = false;
    for (std::size_t j = 0; j < i && !flushed; ++j)
      flushed = placed[j]->SameDirectoryAs(*placed[i]);
    if (!flushed) placed[i]->FlushDirectory();
  }
  return standing;
}

ReportBatch::ReportBatch(ReportKeeper* keeping, Finish finish, Retry retry)
    : keeping_(keeping),
      finish_(std::move(finish)),
      retry_(std::move(retry)),
      limit_(BatchLimit()) {}

bool ReportBatch::RoomFor(std::string_view leafName) const {
  return entries_.size() < limit_ && files_.count(std::string(leafName)) == 0;
}

bool ReportBatch::Holds(const FileIdentity& opened) const {
  return opened_.count({opened.device, opened.inode}) != 0;
}

void ReportBatch::Add(ReportReading reading, const ControlRecord& record, std::int64_t index) {
  if (!reading.pending && entries_.empty()) {
    finish_(std::move(reading.result), record, index);
    return;
  }
  if (reading.pending) {
    files_.insert(reading.result.messageFile);
    opened_.insert({reading.pending->read.device, reading.pending->read.inode});
  }
  entries_.push_back(Entry{std::move(reading), record, index});
}

void ReportBatch::Commit() {
  std::vector<Entry> entries = std::move(entries_);
  entries_.clear();
  files_.clear();
  opened_.clear();
  std::vector<PendingReplacement*> pending;
  std::vector<Entry*> waiting;
  for (Entry& entry : entries) {
    if (!entry.reading.pending) continue;
    pending.push_back(&*entry.reading.pending);
    waiting.push_back(&entry);
  }
  const std::vector<bool> standing = PutInPlaceTogether(pending, keeping_);
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    waiting[i]->changed = !standing[i];
    // What did not go in place is removed now, before it is read again.
    waiting[i]->reading.pending.reset();
  }
  for (Entry& entry : entries) {
    ReportResult result =
        entry.changed ? retry_(entry.record, entry.index) : std::move(entry.reading.result);
    finish_(std::move(result), entry.record, entry.index);
  }
}

}  // namespace vantrel
