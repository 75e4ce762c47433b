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

// VANTREL.TXT is free text: its lines are carried whole, but it ends at its
// own end-of-file mark.
constexpr std::size_t kHeaderLineCapacity = std::string::npos;

// The new message as it is written: held in memory while it is small, and
// in the safe replacement's temporary file once it grows past that (or when
// it is committed). Until the report is known to be rebuilt, a failure of
// this side (creating or writing the temporary file, reading VANTREL.TXT) is
// kept rather than raised: a report that turns out to be left as it is must
// end exactly as if no copy had been begun. For a dry run it is only ever
// held in memory, and shown instead of committed.
class NewMessage : public ByteSink {
 public:
  // A message file may be a link to a file elsewhere in the message base
  // (`linkRoot`).
  NewMessage(std::string dosName, std::string linkRoot, std::string hostPath, bool dryRun)
      : dosName_(std::move(dosName)),
        linkRoot_(std::move(linkRoot)),
        hostPath_(std::move(hostPath)),
        dryRun_(dryRun) {}
  ~NewMessage() override {
    if (writer_) writer_->Abandon();
  }

  void Write(std::string_view bytes) override {
    if (failure_) return;
    if (!writer_) {
      held_.append(bytes);
      if (held_.size() > kHeldBytes && !dryRun_) Guarded([&] { Spill(); });
      return;
    }
    Guarded([&] { writer_->WriteBytes(bytes); });
  }
  void WriteLine(std::string_view line) {
    Write(line);
    Write("\r\n");
  }

  // The place of the lines of gtPath\VANTREL.TXT, when there is one. The
  // file is read only when the new message goes to disk, so a report that
  // is left as it was never reads it.
  void PlaceHeaderText(const Settings& settings) {
    headerName_ = settings.gtPath + "\\VANTREL.TXT";
    if (writer_) {
      Guarded([&] { writer_->WriteBytes(HeaderText()); });
    } else {
      headerAt_ = held_.size();
    }
  }

  // For a dry run: where the part to show begins and ends in the new
  // message (GT16: its own section, from its marker line on).
  void MarkShownStart() { shownStart_ = held_.size(); }
  void MarkShownEnd() { shownEnd_ = held_.size(); }

  // For a dry run: the title line, then the part to show with LF line
  // ends. Every line of the new message ends with CR LF and no line holds a
  // CR, so each CR LF is a line end.
  void Show(ByteSink& to, std::string_view title) const {
    std::string shown(title);
    shown += '\n';
    const std::size_t end = std::min(shownEnd_, held_.size());
    auto append = [&](std::size_t from, std::size_t until) {
      for (std::size_t i = from; i < until; ++i) {
        if (held_[i] == '\r' && i + 1 < held_.size() && held_[i + 1] == '\n') continue;
        shown += held_[i];
      }
    };
    if (headerAt_ && *headerAt_ >= shownStart_ && *headerAt_ <= end) {
      append(shownStart_, *headerAt_);
      for (char c : HeaderText()) {
        if (c != '\r') shown += c;
      }
      append(*headerAt_, end);
    } else {
      append(shownStart_, end);
    }
    to.Write(shown);
  }

  // Raises a kept failure, else puts the new file in place of the old one,
  // unless the old one is no longer the version `read` (the host changed it
  // meanwhile): then nothing is replaced and the answer is false. Just
  // before the rename, `beforeRename` is given the file about to be
  // replaced (a link's target) and the fingerprint of the new bytes.
  bool Commit(const FileIdentity& read,
              const std::function<void(const std::string&, std::uint64_t)>& beforeRename) {
    if (!writer_ && !failure_) Guarded([&] { Spill(); });
    if (failure_) throw *failure_;
    writer_->Prepare();
    if (!writer_->StillReplaces(read)) {
      writer_->Abandon();
      writer_.reset();
      return false;
    }
    // After the change test: the old file is still the one read.
    beforeRename(writer_->TargetPath(), writer_->WrittenHash());
    writer_->Close();
    writer_.reset();
    return true;
  }

 private:
  // A message up to this size never needs a temporary file until it is
  // committed (most reports; and none that is left as it was).
  static constexpr std::size_t kHeldBytes = 1 << 20;

  // VANTREL.TXT is read before the temporary file is created, as a rebuild
  // has always read it before it replaced anything.
  void Spill() {
    std::string header;
    if (headerAt_) header = HeaderText();
    writer_.emplace(TextWriter::CreateReplacing(dosName_, linkRoot_, hostPath_));
    if (headerAt_) {
      writer_->WriteBytes(std::string_view(held_).substr(0, *headerAt_));
      writer_->WriteBytes(header);
      writer_->WriteBytes(std::string_view(held_).substr(*headerAt_));
      headerAt_.reset();
    } else {
      writer_->WriteBytes(held_);
    }
    held_.clear();
    held_.shrink_to_fit();
  }

  // The lines of VANTREL.TXT, each ended by CR LF; "" when there is none.
  std::string HeaderText() const {
    std::string text;
    if (!FindFirstEntry(headerName_)) return text;
    TextReader header = TextReader::Open(headerName_, ReadMode::kOrdinary, kHeaderLineCapacity);
    std::string line;
    while (!header.AtEnd()) {
      header.ReadLine(line);
      text.append(line).append("\r\n");
    }
    header.Close();
    return text;
  }

  template <typename Step>
  void Guarded(Step step) {
    if (failure_) return;
    try {
      step();
    } catch (const ProgramEnd& end) {
      if (end.kind != EndKind::kRuntimeError) throw;
      failure_ = end;
      if (writer_) writer_->Abandon();
      writer_.reset();
      held_.clear();
    }
  }

  std::string dosName_;
  std::string linkRoot_;
  std::string hostPath_;  // where the name resolved when the message was opened
  std::string held_;
  std::string headerName_;
  std::optional<std::size_t> headerAt_;  // where VANTREL.TXT goes in `held_`
  std::optional<TextWriter> writer_;
  std::optional<ProgramEnd> failure_;
  bool dryRun_ = false;
  std::size_t shownStart_ = 0;
  std::size_t shownEnd_ = std::string::npos;
};

// The rebuilt table: the new opening line, the headings and every section
// that received a line (all six with SHOWNONE), then an empty line; the old
// closing line follows.
void WriteRebuiltTable(NewMessage& out, const Sections& sections, std::int16_t oldDays,
                       const RunContext& run) {
  out.WriteLine(RebuiltOpeningLine(run.settings));
  out.WriteLine("");
  for (std::string_view heading : kRebuiltHeadingLines) out.WriteLine(heading);
  out.WriteLine("");
  for (int i = 0; i < kCategoryCount; ++i) {
    const auto category = static_cast<Category>(i);
    if (sections[i].empty() && !run.options.showNone) continue;
    out.WriteLine(CategoryTitle(category, oldDays));
    out.WriteLine(CategoryUnderline(category));
    for (const std::string& line : sections[i]) out.WriteLine(line);
    if (sections[i].empty()) out.WriteLine(kNoneLine);
    out.WriteLine("");
  }
  out.WriteLine("");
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

std::optional<ReportResult> ReadAndRebuild(RunContext& run, const ControlRecord& record,
                                           std::int64_t index) {
  const Settings& settings = run.settings;
  const std::string& ext = settings.messageExt.str();
  ReportResult result;
  result.recordIndex = index;
  result.messageNumber = record.messageNumber();
  const MessageLocation where = LocateMessage(settings, result.messageNumber);
  result.messageFile = where.leafName;
  std::optional<LineStream> message = LineStream::TryOpen(where.dosName, kTextCapacity);
  if (!message) FatalError("The message file " + where.leafName + " does not exist!");
  run.progress.Status("Extracting section to work with");

  // GT16: the messages in front of this one and its own marker line are
  // copied first; the message's own lines end at the next marker line.
  const bool gt16 = IsGt16(settings);
  const std::string marker = gt16 ? SectionMarker(where.sectionNumber) : std::string();
  bool sectionFound = !gt16;
  bool afterSection = false;
  NewMessage out(where.dosName, settings.messageBase.str(), message->hostPath(),
                 run.dryRunOutput != nullptr);
  if (!gt16) out.PlaceHeaderText(settings);

  MessageScan scan(settings);
  Sections sections;
  bool echoListGone = false;
  std::string line;
  while (message->NextLine(line)) {
    if (!sectionFound || afterSection) {
      const bool ownMarker = !sectionFound && line.starts_with(marker);
      if (ownMarker) out.MarkShownStart();
      message->CopyLine(out);
      if (ownMarker) {
        sectionFound = true;
        out.PlaceHeaderText(settings);
      }
      continue;
    }
    const bool nextMarker = gt16 && line.starts_with(kSectionMarkerStart);
    if (nextMarker) out.MarkShownEnd();
    switch (scan.See(line)) {
      case MessageScan::Role::kCopy:
        message->CopyLine(out);
        break;
      case MessageScan::Role::kDrop:
        break;
      case MessageScan::Role::kClosing: {
        const std::int16_t oldDays = ReadSignedNumber(settings.dayLimit.str());
        const ClassifyInput input{
            run.routeTable, run.echoList ? &*run.echoList : nullptr,
            static_cast<std::uint16_t>(TodayDayNumber() - kStampEpochDayNumber), oldDays,
            scan.linkAddress()};
        // Nothing is written while the lines are looked up, so a test
        // before the first lookup and one after the last tell whether the
        // echo list was there for every one of them.
        const bool looksUp = TableLooksUpEchoNames(scan.tableLines(), input);
        if (looksUp && !run.echoList->StillPresent(settings)) echoListGone = true;
        sections = ClassifyTable(scan.tableLines(), input);
        if (looksUp && !run.echoList->StillPresent(settings)) echoListGone = true;
        WriteRebuiltTable(out, sections, oldDays, run);
        message->CopyLine(out);
        break;
      }
    }
    if (nextMarker) afterSection = true;
  }

  result.linkAddress = scan.linkAddress();
  if (!sectionFound) {
    result.outcome = ReportOutcome::kLeftUnchanged;
    result.reason = "no section " + std::to_string(where.sectionNumber);
    return result;
  }
  if (!scan.Complete()) {
    result.outcome = ReportOutcome::kLeftUnchanged;
    result.reason = "no conference table";
    return result;
  }
  if (scan.AlreadyRebuilt()) {
    result.outcome = ReportOutcome::kAlreadyRebuilt;
    return result;
  }
  for (int i = 0; i < kCategoryCount; ++i) {
    result.lineCounts[i] = static_cast<int>(sections[i].size());
  }
  run.progress.Status("Processing extracted section");
  if (echoListGone) HaltWithoutEchoList();
  run.progress.Status("Re-building " + ext + " file");
  if (run.dryRunOutput != nullptr) {
    out.Show(*run.dryRunOutput, "==> " + where.leafName + ", message " +
                                    std::to_string(result.messageNumber) + " <==");
    return result;
  }
  run.progress.Status("Deleting work files and replacing " + ext + " file");
  // The file is read to its end; Windows replaces no file that is open.
  const FileIdentity read = message->identity();
  const std::uint64_t oldHash = message->ReadHash();
  message.reset();
  const auto keep = [&](const std::string& replaced, std::uint64_t newHash) {
    if (run.keeping == nullptr) return;
    ReportToKeep report;
    report.messageHostPath = replaced;
    report.messageFile = where.leafName;
    report.messageNumber = result.messageNumber;
    report.recordIndex = static_cast<std::uint32_t>(index);
    report.oldSubject = record.Field(ControlRecord::kSubjectOffset);
    report.oldHash = oldHash;
    report.newHash = newHash;
    run.keeping->Keep(report);
  };
  if (!out.Commit(read, keep)) return std::nullopt;
  return result;
}

}  // namespace

}  // namespace vantrel
