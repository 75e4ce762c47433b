// One pass of one report message (see report_pass.h).
#include "report/report_pass.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/process/clock.h"
#include "platform/files/dos_names.h"
#include "platform/files/line_stream.h"
#include "platform/process/program_end.h"
#include "platform/files/text_file.h"
#include "report/message_scan.h"
#include "report/new_message.h"
#include "report/report_layout.h"
#include "report/report_settings.h"
#include "support/day_numbers.h"
#include "support/text.h"

namespace vantrel {

namespace {

// A message file that the host keeps changing while it is read is read at
// most this often before it is left as it is.
constexpr int kMostReadings = 3;

// One reading of a report's message file and, when it is to be rebuilt,
// its replacement; nullopt when the file changed before it could be
// replaced (nothing was replaced then).
std::optional<ReportResult> ReadAndRebuild(RunContext& run, const ControlRecord& record,
                                           std::int64_t index);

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
  where.leafName = digits + settings.messageExt.str();
  where.dosName = settings.messageBase + "\\GTMSGS\\" + where.leafName;
  return where;
}

void BuildTables(RunContext& run) {
  if (run.tablesBuilt) return;
  run.tablesBuilt = true;
  if (run.options.showEchoNames) {
    run.progress.Status("Loading ECHOLIST.BBS into memory");
    run.echoList = LoadEchoList(run.settings);
  }
  run.routeTable = ReadRouteTable(run.settings, run.progress);
}

ReportResult RewriteReport(RunContext& run, const ControlRecord& record, std::int64_t index) {
  BuildTables(run);
  run.progress.Status("Copying " + run.settings.messageExt.str() + " file to work area");
  CheckReportSettings(run);
  for (int reading = 1;; ++reading) {
    if (std::optional<ReportResult> result = ReadAndRebuild(run, record, index)) return *result;
    if (reading == kMostReadings) {
      ReportResult result;
      result.outcome = ReportOutcome::kLeftUnchanged;
      result.recordIndex = index;
      result.messageNumber = record.messageNumber();
      result.messageFile = LocateMessage(run.settings, result.messageNumber).leafName;
      result.reason = "changed during the run";
      return result;
    }
  }
}

namespace {

// What reading a report's message file found, besides the new message.
struct Reading {
  bool sectionFound = false;  // GT15: always
  bool echoListGone = false;  // the echo list vanished while lines were looked up
  Sections sections;
};

// The table at its closing line: classified and written rebuilt.
void RebuildTable(RunContext& run, const MessageScan& scan, NewMessage& out, Reading& reading) {
  const std::int16_t oldDays = ReadSignedNumber(run.settings.dayLimit.str());
  const ClassifyInput input{run.routeTable, run.echoList ? &*run.echoList : nullptr,
                            static_cast<std::uint16_t>(TodayDayNumber() - kStampEpochDayNumber),
                            oldDays, scan.linkAddress()};
  // Nothing is written while the lines are looked up, so a test before the
  // first lookup and one after the last tell whether the echo list was there
  // for every one of them.
  const bool looksUp = TableLooksUpEchoNames(scan.tableLines(), input);
  if (looksUp && !run.echoList->StillPresent(run.settings)) reading.echoListGone = true;
  reading.sections = ClassifyTable(scan.tableLines(), input);
  if (looksUp && !run.echoList->StillPresent(run.settings)) reading.echoListGone = true;
  WriteRebuiltTable(out, run.settings, reading.sections, oldDays, run.options.showNone);
}

// Reads the message file once, writing the new message as it goes. GT16:
// the messages in front of this one and its own marker line are copied
// first; the message's own lines end at the next marker line.
Reading ReadMessage(RunContext& run, const MessageLocation& where, LineStream& message,
                    MessageScan& scan, NewMessage& out) {
  const bool gt16 = IsGt16(run.settings);
  const std::string marker = gt16 ? SectionMarker(where.sectionNumber) : std::string();
  const std::string headerName = run.settings.gtPath + "\\VANTREL.TXT";
  Reading reading;
  reading.sectionFound = !gt16;
  if (!gt16) out.PlaceHeaderText(headerName);
  bool afterSection = false;
  std::string line;
  while (message.NextLine(line)) {
    if (!reading.sectionFound || afterSection) {
      const bool ownMarker = !reading.sectionFound && line.starts_with(marker);
      if (ownMarker) out.MarkShownStart();
      message.CopyLine(out);
      if (ownMarker) {
        reading.sectionFound = true;
        out.PlaceHeaderText(headerName);
      }
      continue;
    }
    const bool nextMarker = gt16 && line.starts_with(kSectionMarkerStart);
    if (nextMarker) out.MarkShownEnd();
    const MessageScan::Role role = scan.See(line);
    if (role == MessageScan::Role::kClosing) RebuildTable(run, scan, out, reading);
    if (role != MessageScan::Role::kDrop) message.CopyLine(out);
    if (nextMarker) afterSection = true;
  }
  return reading;
}

// Why a report that was read is left as it is; "" when it is not.
std::string LeftUnchangedReason(const Reading& reading, const MessageScan& scan,
                                const MessageLocation& where) {
  if (!reading.sectionFound) return "no section " + std::to_string(where.sectionNumber);
  if (!scan.Complete()) return "no conference table";
  return "";
}

// For a dry run: the new text on the dry run's output, under its title.
void ShowNewMessage(const RunContext& run, const NewMessage& out, const ReportResult& result) {
  out.Show(*run.dryRunOutput, "==> " + result.messageFile + ", message " +
                                  std::to_string(result.messageNumber) + " <==");
}

// Puts the new message in place of the message file, its old bytes kept for
// undo just before; false when the host changed the file since it was read
// (nothing is replaced then).
bool ReplaceMessage(RunContext& run, const ControlRecord& record, const ReportResult& result,
                    std::optional<LineStream>& message, NewMessage& out) {
  run.progress.Status("Deleting work files and replacing " + run.settings.messageExt.str() +
                      " file");
  // The file is read to its end; Windows replaces no file that is open.
  const FileIdentity read = message->identity();
  const std::uint64_t oldHash = message->ReadHash();
  message.reset();
  const auto keep = [&](const std::string& replaced, std::uint64_t newHash) {
    if (run.keeping == nullptr) return;
    ReportToKeep report;
    report.messageHostPath = replaced;
    report.messageFile = result.messageFile;
    report.messageNumber = result.messageNumber;
    report.recordIndex = static_cast<std::uint32_t>(result.recordIndex);
    report.oldSubject = record.Field(ControlRecord::kSubjectOffset);
    report.oldHash = oldHash;
    report.newHash = newHash;
    run.keeping->Keep(report);
  };
  return out.Commit(read, keep);
}

std::optional<ReportResult> ReadAndRebuild(RunContext& run, const ControlRecord& record,
                                           std::int64_t index) {
  const Settings& settings = run.settings;
  ReportResult result;
  result.recordIndex = index;
  result.messageNumber = record.messageNumber();
  const MessageLocation where = LocateMessage(settings, result.messageNumber);
  result.messageFile = where.leafName;
  std::optional<LineStream> message = LineStream::TryOpen(where.dosName, kTextCapacity);
  if (!message) FatalError("The message file " + where.leafName + " does not exist!");
  run.progress.Status("Extracting section to work with");
  NewMessage out(where.dosName, settings.messageBase.str(), message->hostPath(),
                 run.dryRunOutput != nullptr);
  MessageScan scan(settings);
  const Reading reading = ReadMessage(run, where, *message, scan, out);
  result.linkAddress = scan.linkAddress();
  result.reason = LeftUnchangedReason(reading, scan, where);
  if (!result.reason.empty()) {
    result.outcome = ReportOutcome::kLeftUnchanged;
    return result;
  }
  if (scan.AlreadyRebuilt()) {
    result.outcome = ReportOutcome::kAlreadyRebuilt;
    return result;
  }
  for (int i = 0; i < kCategoryCount; ++i) {
    result.lineCounts[i] = static_cast<int>(reading.sections[i].size());
  }
  run.progress.Status("Processing extracted section");
  if (reading.echoListGone) HaltWithoutEchoList();
  run.progress.Status("Re-building " + settings.messageExt.str() + " file");
  if (run.dryRunOutput != nullptr) {
    ShowNewMessage(run, out, result);
    return result;
  }
  if (!ReplaceMessage(run, record, result, message, out)) return std::nullopt;
  return result;
}

}  // namespace

}  // namespace vantrel
