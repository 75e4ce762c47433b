// The rebuilt reports of a run put in place in batches: up to 64 at a time,
// so that a few flushes serve them all (the temporary files flushed side by
// side, the journal and the run's folder once, each message directory
// once), and every guarantee of a single replace kept.
//
// The calling sequence (report/control_scan.cpp), in file order:
//   ReportBatch batch(keeping, finish, retry);
//   for each selected report:
//     if (!batch.RoomFor(leafName)) batch.Commit();   // never two of one file
//     reading = ReadReport(..., &batch);               // nothing replaced yet
//     if (reading.waitsForBatch) { batch.Commit(); reading = ReadReport(...); }
//     batch.Add(reading, record, index);
//   batch.Commit();          // at the end, and before a thrown end goes on
//
// Never two of one file: by the leaf name before the file is opened (a
// GT16 file holds ten messages), and by the file as opened (Holds: device
// and inode), before anything of it is read, for two names linked to one
// file, whose replacements would both be made beside the link's target
// under one temporary name. Such a report is read afresh after the commit
// and finds its file rebuilt, as a run without batches did; two hard links
// are each replaced on their own, as ever.
//
// A reading without a replacement (a dry run, a report left as it is or
// rebuilt before) is finished at once when nothing waits, else behind the
// others, so `finish` (the record marked, the listener told) keeps file
// order. Commit, in this order:
//   1. the temporary files flushed together, then closed;
//   2. the change test of each (a report whose file changed waits for 6);
//   3. the journal lines of the rest written and flushed once, their kept
//      links made, the run's folder flushed once (ReportKeeper::KeepAll);
//   4. each new version swapped in and checked (or tested and renamed):
//      a report counts as rewritten from there (the Interrupted line);
//   5. each message directory flushed once;
//   6. in file order: a report whose file changed read, rebuilt and put in
//      place again alone (`retry`), then `finish` for each.
// What a stop leaves (an end thrown, a signal, a kill, a power loss):
//   - up to 4: every message file as it was; no temporary file (the
//     destructors and a signal's handler remove each of the batch; only a
//     kill or a power loss leaves them, for the next run to move aside);
//     journal lines and kept files of reports not replaced, which an undo
//     passes;
//   - in 4: the reports before the stop replaced (each old version kept),
//     the others as they were; no record of the batch marked (the next run
//     finds a rebuilt one and only marks it);
//   - in 5: the same, a rename not yet on disk lost to a power loss (the
//     old file then, its record unmarked);
//   - in 6: the records before the stop marked, each after its file is on
//     disk; the rest unmarked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/control_record.h"
#include "platform/files/file_identity.h"
#include "platform/files/replacement_file.h"
#include "report/report_keeper.h"
#include "report/report_result.h"

namespace vantrel {

inline constexpr std::size_t kBatchReports = 64;

// A rebuilt report's new message, waiting in its temporary file for a
// commit.
struct PendingReplacement {
  ReplacementFile file;
  FileIdentity read;         // the version of the message file read
  JournalledReport journal;  // its journal line (the keeping names the kept file)
};

// One selected report as its reading left it: the result and, for one to
// replace (a normal run's rebuilt report), its new message.
struct ReportReading {
  ReportResult result;
  std::optional<PendingReplacement> pending;
  // Its message file was found waiting in the batch under another name:
  // nothing was read, the batch goes in place first.
  bool waitsForBatch = false;
};

// Steps 1 to 5 of a commit for `pending`: for each, whether its new
// version stands (false: its file changed since it was read, and nothing of
// it was replaced). Any failure ends the run (what a stop leaves: above).
std::vector<bool> PutInPlaceTogether(const std::vector<PendingReplacement*>& pending,
                                     ReportKeeper* keeping);

class ReportBatch {
 public:
  using Finish = std::function<void(ReportResult, const ControlRecord&, std::int64_t)>;
  using Retry = std::function<ReportResult(const ControlRecord&, std::int64_t)>;

  // `keeping` may be null (nothing kept). The batch holds up to
  // kBatchReports, or fewer where a test says so (VANTREL_TEST_BATCH).
  ReportBatch(ReportKeeper* keeping, Finish finish, Retry retry);

  // Whether the report of the message file `leafName` may join the batch.
  bool RoomFor(std::string_view leafName) const;
  // Whether the message file opened as `opened` waits in the batch,
  // perhaps under another name.
  bool Holds(const FileIdentity& opened) const;
  void Add(ReportReading reading, const ControlRecord& record, std::int64_t index);
  // Puts the batch in place and finishes each of its reports; the batch is
  // empty afterwards, also when an end is thrown midway.
  void Commit();

 private:
  struct Entry {
    ReportReading reading;
    ControlRecord record;
    std::int64_t index = 0;
    bool changed = false;  // its file changed before it could be replaced
  };

  ReportKeeper* keeping_;
  Finish finish_;
  Retry retry_;
  std::size_t limit_;
  std::vector<Entry> entries_;
  std::set<std::string> files_;  // the message files of the batch
  std::set<std::pair<std::uint64_t, std::uint64_t>> opened_;  // ... their device and inode
};

}  // namespace vantrel
