// Staging of one report message: message file -> Work -> Extract, and the
// Final file back over the message file (see message_staging.h).
#include "report/message_staging.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_names.h"
#include "platform/error_screen.h"
#include "platform/text_file.h"
#include "report/report_rebuild.h"
#include "report/work_files.h"
#include "support/text.h"

namespace vantrel {

namespace {

constexpr int kHeadingLineCount = 3;

// Message numbers are unsigned 16-bit. A GT15 file holds one message; a GT16
// file k holds messages 10k-9 .. 10k in sections 0 .. 9.
void NumberMessage(ReportJob& job) {
  const std::int32_t number = job.controlRecord.messageNumber();
  if (IsGt15(job.settings)) {
    job.fileNumber = number;
  } else {
    const std::int32_t quotient = number / 10;
    const std::int32_t remainder = number - 10 * quotient;
    job.sectionNumber = remainder - 1;
    job.fileNumber = quotient + 1;
    if (job.sectionNumber < 0) {
      job.sectionNumber = 9;
      job.fileNumber = quotient;
    }
  }
  job.fileNumberText = std::to_string(job.fileNumber);
  if (job.fileNumberText.size() < 5) {
    job.fileNumberText.insert(0, 5 - job.fileNumberText.size(), '0');
  }
}

// The message file's own name, e.g. "00012.MSG".
std::string MessageLeafName(const ReportJob& job) {
  return job.fileNumberText + job.settings.messageExt.str();
}

// Watches the lines of the message's own text go by and tells whether they
// hold a complete conference table (an opening line and, later, a closing
// line) and whether that table already has the rebuilt layout.
class TableWatch {
 public:
  explicit TableWatch(const Settings& settings) : rebuiltOpening_(RebuiltOpeningLine(settings)) {}

  void See(std::string_view line) {
    const std::string_view tested = TestedPart(line);
    if (state_ == State::kBeforeTable) {
      if (IsTableLine(tested)) {
        state_ = State::kInTable;
        openingRebuilt_ = tested == rebuiltOpening_;
      }
      return;
    }
    if (state_ != State::kInTable) return;
    // The rebuilt layout: an empty line, then the three heading lines.
    if (matchedLayoutLines_ == linesInTable_ && linesInTable_ <= kHeadingLineCount) {
      const std::string_view expected =
          linesInTable_ == 0 ? std::string_view() : kRebuiltHeadingLines[linesInTable_ - 1];
      if (tested == expected) ++matchedLayoutLines_;
    }
    ++linesInTable_;
    if (IsTableLine(tested)) state_ = State::kClosed;
  }

  bool Complete() const { return state_ == State::kClosed; }
  bool AlreadyRebuilt() const {
    return Complete() && openingRebuilt_ && matchedLayoutLines_ == kHeadingLineCount + 1;
  }

 private:
  enum class State { kBeforeTable, kInTable, kClosed };
  std::string rebuiltOpening_;
  State state_ = State::kBeforeTable;
  bool openingRebuilt_ = false;
  int linesInTable_ = 0;
  int matchedLayoutLines_ = 0;
};

void LeaveUnchanged(ReportJob& job, std::string_view reason) {
  job.outcome = ReportOutcome::kLeaveUnchanged;
  job.closingLines.push_back("Left unchanged: " + MessageLeafName(job) + " (" +
                             std::string(reason) + ")");
}

}  // namespace

std::string MessageFileName(const ReportJob& job) {
  return job.settings.messageBase + "\\GTMSGS\\" + MessageLeafName(job);
}

void StageMessageFile(ReportJob& job) {
  if (!IsGt15(job.settings) && !IsGt16(job.settings)) {
    FatalError("Unknown host version in VANTREL.CNF, please run \"Vantrel setup\"");
  }
  job.outcome = ReportOutcome::kRebuild;
  NumberMessage(job);

  std::optional<TextReader> message =
      TextReader::TryOpen(MessageFileName(job), ReadMode::kLossless);
  if (!message) {
    FatalError("The message file " + MessageLeafName(job) + " does not exist!");
  }
  TextWriter work = TextWriter::Create(WorkFileName(kWorkBase, job));
  CopyAllLines(*message, work);
  message->Close();
  work.Close();
}

void ExtractSection(ReportJob& job) {
  TextWriter extract = TextWriter::Create(WorkFileName(kExtractBase, job));
  TextReader work = TextReader::Open(WorkFileName(kWorkBase, job), ReadMode::kLossless);
  TableWatch table(job.settings);
  std::string line;
  bool sectionFound = true;

  if (IsGt16(job.settings)) {
    // Skip to the message's own marker line, which is not copied.
    const std::string marker = SectionMarker(job.sectionNumber);
    sectionFound = false;
    while (!sectionFound && !work.AtEnd()) {
      work.ReadLine(line);
      sectionFound = line.starts_with(marker);
    }
    // The message runs up to and including the next section's marker line,
    // or to the end of the file.
    line.clear();
    while (sectionFound && !line.starts_with(kSectionMarkerStart) && !work.AtEnd()) {
      work.ReadLine(line);
      extract.WriteLine(line);
      table.See(line);
    }
  } else {
    while (!work.AtEnd()) {
      work.ReadLine(line);
      extract.WriteLine(line);
      table.See(line);
    }
  }
  work.Close();
  extract.Close();

  if (!sectionFound) {
    LeaveUnchanged(job, "no section " + std::to_string(job.sectionNumber));
  } else if (!table.Complete()) {
    LeaveUnchanged(job, "no conference table");
  } else if (table.AlreadyRebuilt()) {
    job.outcome = ReportOutcome::kAlreadyRebuilt;
  } else {
    job.outcome = ReportOutcome::kRebuild;
  }
}

void ReplaceMessageFile(ReportJob& job) {
  DeleteFile(WorkFileName(kWorkBase, job));
  DeleteFile(WorkFileName(kExtractBase, job));
  const std::string finalName = WorkFileName(kFinalBase, job);
  // A message file may be a link to a file elsewhere in the message base.
  TextWriter message =
      TextWriter::CreateReplacing(MessageFileName(job), job.settings.messageBase.str());
  TextReader final = TextReader::Open(finalName, ReadMode::kLossless);
  CopyAllLines(final, message);
  final.Close();
  message.Close();
  DeleteFile(finalName);
}

void RemoveStagingFiles(const ReportJob& job) {
  for (std::string_view base : {kWorkBase, kExtractBase}) {
    const std::string name = WorkFileName(base, job);
    const std::optional<std::string> hostPath = HostPath(name);
    if (hostPath && HostEntryExists(*hostPath)) DeleteFile(name);
  }
}

}  // namespace vantrel
