// One pass of one report message (see report_pass.h).
#include "report/report_pass.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_files.h"
#include "platform/files/dos_names.h"
#include "platform/files/line_stream.h"
#include "platform/process/interrupts.h"
#include "platform/process/program_end.h"
#include "report/message_scan.h"
#include "report/new_message.h"
#include "report/report_layout.h"
#include "support/text.h"

namespace vantrel {

namespace {

// A message file that the host keeps changing while it is read is read at
// most this often before it is left as it is.
constexpr int kMostReadings = 3;

// What reading a report's message file found, besides the new message.
struct Reading {
  bool sectionFound = false;  // GT15: always
  bool echoListGone = false;  // the echo list vanished while lines were looked up
  // Where the own section lies in the file read (GT15: the whole file).
  std::uint64_t sectionStart = 0;
  std::optional<std::uint64_t> sectionEnd;
};

// One report's pass: what it reads with and where its work goes.
class Pass {
 public:
  Pass(const RunSetup& setup, ReportTables& tables, Progress& progress, ReportKeeper* keeping,
       ByteSink* shown)
      : setup_(setup), tables_(tables), progress_(progress), keeping_(keeping), shown_(shown) {}

  // One reading of the report's message file and, when it is to be
  // rebuilt, its new message waiting for a commit.
  ReportReading Read(const ControlRecord& record, std::int64_t index,
                     const ReportBatch* batch = nullptr);

 private:
  Reading ReadMessage(const MessageLocation& where, LineStream& message, MessageScan& scan,
                      NewMessage& out);
  void RebuildTable(const MessageScan& scan, NewMessage& out, Reading& reading);
  PendingReplacement Pending(const ControlRecord& record, const ReportResult& result,
                             const Reading& reading, std::optional<LineStream>& message,
                             NewMessage& out);

  const RunSetup& setup_;
  const Settings& settings_ = setup_.settings;
  ReportTables& tables_;
  Progress& progress_;
  ReportKeeper* keeping_;
  ByteSink* shown_;
};

// Why a report that was read is left as it is; "" when it is not.
std::string LeftUnchangedReason(const Reading& reading, const MessageScan& scan,
                                const MessageLocation& where) {
  if (!reading.sectionFound) return "no section " + std::to_string(where.sectionNumber);
  if (!scan.Complete()) return "no conference table";
  return "";
}

}  // namespace

MessageLocation LocateMessage(const Settings& settings, std::uint16_t messageNumber) {
  MessageLocation where;
  const std::int32_t number = messageNumber;
  if (IsGt15(settings)) {
    where.fileNumber = number;
  } else {
    const std::int32_t quotient = number / 10;
    where.sectionNumber = number - 10 * quotient - 1;
    where.fileNumber = quotient + 1;
    if (where.sectionNumber < 0) {
      where.sectionNumber = 9;
      where.fileNumber = quotient;
    }
  }
  std::string digits = std::to_string(where.fileNumber);
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  where.leafName = digits + MessageExtension(settings);
  where.dosName = MessageFile(settings, where.leafName).str();
  return where;
}

ReportReading ReadReport(const RunSetup& setup, ReportTables& tables, Progress& progress,
                         ReportKeeper* keeping, ByteSink* shown, const ControlRecord& record,
                         std::int64_t index, const ReportBatch* batch) {
  return Pass(setup, tables, progress, keeping, shown).Read(record, index, batch);
}

ReportResult RewriteReport(const RunSetup& setup, ReportTables& tables, Progress& progress,
                           ReportKeeper* keeping, ByteSink* shown, const ControlRecord& record,
                           std::int64_t index, int readingsDone) {
  Pass pass(setup, tables, progress, keeping, shown);
  for (int reading = readingsDone + 1;; ++reading) {
    ReportReading read = pass.Read(record, index);
    if (!read.pending || PutInPlaceTogether({&*read.pending}, keeping).front()) {
      return read.result;
    }
    if (reading >= kMostReadings) {
      ReportResult result;
      result.outcome = ReportOutcome::kLeftUnchanged;
      result.recordIndex = index;
      result.messageNumber = record.messageNumber();
      result.messageFile = LocateMessage(setup.settings, result.messageNumber).leafName;
      result.reason = "changed during the run";
      return result;
    }
  }
}

namespace {

ReportReading Pass::Read(const ControlRecord& record, std::int64_t index,
                         const ReportBatch* batch) {
  ReportReading read;
  ReportResult& result = read.result;
  result.recordIndex = index;
  result.messageNumber = record.messageNumber();
  const MessageLocation where = LocateMessage(settings_, result.messageNumber);
  result.messageFile = where.leafName;
  std::optional<LineStream> message = LineStream::TryOpen(where.dosName, kTextCapacity);
  if (!message) {
    // One that is there but cannot be read ends the run; a missing one
    // leaves its report for the next run, and the run's exit code tells it.
    if (FindFirstEntry(where.dosName)) {
      FatalError("The message file " + where.leafName + " does not exist!");
    }
    result.outcome = ReportOutcome::kLeftUnchanged;
    result.messageFileMissing = true;
    result.reason = "message file missing in " + MessageDirectory(settings_).str();
    return read;
  }
  // Before anything is read, or made beside the file (report_batch.h).
  if (batch != nullptr && batch->Holds(message->identity())) {
    read.waitsForBatch = true;
    return read;
  }
  progress_.Status("Extracting section to work with");
  NewMessage out(where.dosName, settings_.messageBase.str(), message->hostPath(),
                 setup_.mode == RunMode::kDryRun, message->identity().size,
                 &tables_.buffers.headerText);
  out.KnowOldFileAsOpened(message->statusAsNamed());
  if (keeping_ != nullptr) {
    out.KeepLeftoversWith([this](std::string_view name) { return keeping_->LeftoverPlace(name); });
  }
  MessageScan scan(settings_, &tables_.buffers.tableLines);
  const Reading reading = ReadMessage(where, *message, scan, out);
  result.linkAddress = scan.linkAddress();
  result.reason = LeftUnchangedReason(reading, scan, where);
  if (!result.reason.empty()) {
    result.outcome = ReportOutcome::kLeftUnchanged;
    return read;
  }
  if (scan.AlreadyRebuilt()) {
    result.outcome = ReportOutcome::kAlreadyRebuilt;
    return read;
  }
  for (int i = 0; i < kCategoryCount; ++i) {
    result.lineCounts[i] = tables_.buffers.sections.count[i];
  }
  progress_.Status("Processing extracted section");
  if (reading.echoListGone) HaltWithoutEchoList();
  progress_.Status("Re-building " + MessageExtension(settings_) + " file");
  if (setup_.mode == RunMode::kDryRun) {
    out.Show(*shown_, "==> " + result.messageFile + ", message " +
                          std::to_string(result.messageNumber) + " <==");
    return read;
  }
  read.pending.emplace(Pending(record, result, reading, message, out));
  return read;
}

// Reads the message file once, writing the new message as it goes. GT16:
// the messages in front of this one and its own marker line are copied
// first; the message's own lines end at the next marker line.
Reading Pass::ReadMessage(const MessageLocation& where, LineStream& message, MessageScan& scan,
                          NewMessage& out) {
  const bool gt16 = IsGt16(settings_);
  const std::string marker = gt16 ? SectionMarker(where.sectionNumber) : std::string();
  const std::string headerName = HeaderTextFile(settings_).str();
  Reading reading;
  reading.sectionFound = !gt16;
  if (!gt16) out.PlaceHeaderText(headerName);
  bool afterSection = false;
  std::string_view line;
  while (message.NextLine(line)) {
    if (!reading.sectionFound || afterSection) {
      const bool ownMarker = !reading.sectionFound && line.starts_with(marker);
      if (ownMarker) {
        out.MarkShownStart();
        reading.sectionStart = message.LineOffset();
      }
      message.CopyLine(out);
      if (ownMarker) {
        reading.sectionFound = true;
        out.PlaceHeaderText(headerName);
      }
      continue;
    }
    const bool nextMarker = gt16 && line.starts_with(kSectionMarkerStart);
    if (nextMarker) {
      out.MarkShownEnd();
      reading.sectionEnd = message.LineOffset();
    }
    const MessageScan::Role role = scan.See(line);
    if (role == MessageScan::Role::kClosing) RebuildTable(scan, out, reading);
    if (role != MessageScan::Role::kDrop) message.CopyLine(out);
    if (nextMarker) afterSection = true;
  }
  if (!reading.sectionEnd) reading.sectionEnd = message.LineOffset();
  return reading;
}

// The table at its closing line: classified and written rebuilt.
void Pass::RebuildTable(const MessageScan& scan, NewMessage& out, Reading& reading) {
  std::optional<EchoList>& echoList = tables_.echoList;
  // An index over both tables that was never built is empty: each table
  // is asked on its own then.
  const TagIndex* both = tables_.bothTables.empty() ? nullptr : &tables_.bothTables;
  const ClassifyInput input{tables_.routeTable, echoList ? &*echoList : nullptr,
                            setup_.todayStamp,  setup_.dayLimit,
                            scan.linkAddress(), both};
  // Nothing is written while the lines are looked up, so a test before the
  // first lookup and one after the last tell whether the echo list was there
  // for every one of them.
  const bool looksUp = TableLooksUpEchoNames(scan.tableLines(), input);
  if (looksUp && !echoList->StillPresent(settings_)) reading.echoListGone = true;
  Sections& sections = tables_.buffers.sections;
  ClassifyTable(scan.tableLines(), input, sections);
  if (looksUp && !echoList->StillPresent(settings_)) reading.echoListGone = true;
  WriteRebuiltTable(out, settings_, sections, setup_.dayLimit, setup_.options.showNone);
}

// The new message made ready to replace the message file (the old bytes
// kept for undo and the rename come at the commit).
PendingReplacement Pass::Pending(const ControlRecord& record, const ReportResult& result,
                                 const Reading& reading, std::optional<LineStream>& message,
                                 NewMessage& out) {
  // No work files are left to delete: the text is the program's own on
  // purpose, kept for the sysops who know it.
  progress_.Status("Deleting work files and replacing " + MessageExtension(settings_) + " file");
  // The file is read to its end; Windows replaces no file that is open.
  const FileIdentity read = message->identity();
  const std::uint64_t oldHash = message->ReadHash();
  message.reset();
  // The new version in place makes the report count as rewritten.
  out.CountAsWork();
  PendingReplacement pending{out.TakeReplacement(), read, {}};
  JournalledReport& report = pending.journal;
  report.messageFile = result.messageFile;
  report.messageNumber = result.messageNumber;
  report.recordIndex = static_cast<std::uint32_t>(result.recordIndex);
  report.oldSubject = record.Field(ControlRecord::kSubjectOffset);
  report.oldHash = oldHash;
  report.newHash = pending.file.WrittenHash();
  const NewMessage::Section written = out.WrittenSection();
  report.sections =
      JournalledReport::Sections{reading.sectionStart, *reading.sectionEnd - reading.sectionStart,
                                 written.length, written.hash};
  return pending;
}

}  // namespace

}  // namespace vantrel
