// The report rebuild: copies the Work file into the Final file, putting
// VANTREL.TXT in front of the message's own lines and the category files in
// place of the old conference table.
#include "report/report_rebuild.h"

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "platform/dos_names.h"
#include "platform/text_file.h"
#include "report/classification.h"
#include "report/work_files.h"
#include "support/text.h"

namespace vantrel {
namespace {

// VANTREL.TXT is free text: its lines are carried whole, but it ends at its
// own end-of-file mark.
constexpr std::size_t kHeaderLineCapacity = std::numeric_limits<std::size_t>::max();

void CopyHeaderText(const Settings& settings, TextWriter& final) {
  const std::string name = settings.gtPath + "\\VANTREL.TXT";
  if (!FindFirstEntry(name)) return;
  TextReader header = TextReader::Open(name, ReadMode::kOrdinary, kHeaderLineCapacity);
  CopyAllLines(header, final);
  header.Close();
}

void AppendCategories(const ReportJob& job, TextWriter& final) {
  for (int i = 0; i < kCategoryCount; ++i) {
    const std::string name = WorkFileName(kCategoryBases[i], job);
    if (job.categoryHasLines[i] || job.options.showNone) {
      TextReader lines = TextReader::Open(name, ReadMode::kLossless);
      CopyAllLines(lines, final);
      final.WriteLine("");
      lines.Close();
    }
    DeleteFile(name);
  }
}

}  // namespace

void RebuildReport(ReportJob& job) {
  const Settings& settings = job.settings;
  TextReader work = TextReader::Open(WorkFileName(kWorkBase, job), ReadMode::kLossless);
  TextWriter final = TextWriter::Create(WorkFileName(kFinalBase, job));
  std::string line;

  // GT16: the messages in front of this one and its own marker line.
  if (IsGt16(settings)) {
    const std::string marker = SectionMarker(job.sectionNumber);
    while (!line.starts_with(marker) && !work.AtEnd()) {
      work.ReadLine(line);
      final.WriteLine(line);
    }
  }

  CopyHeaderText(settings, final);

  // The message's own lines up to the old table's opening line.
  line.clear();
  if (!work.AtEnd()) work.ReadLine(line);
  while (!IsTableLine(line)) {
    final.WriteLine(line);
    line.clear();
    if (work.AtEnd()) break;
    work.ReadLine(line);
  }

  // The old table is dropped; its closing line stays in hand.
  line.clear();
  while (!IsTableLine(line) && !work.AtEnd()) work.ReadLine(line);

  final.WriteLine(RebuiltOpeningLine(settings));
  final.WriteLine("");
  for (std::string_view heading : kRebuiltHeadingLines) final.WriteLine(heading);
  final.WriteLine("");
  AppendCategories(job, final);
  final.WriteLine("");
  final.WriteLine(line);

  CopyAllLines(work, final);
  work.Close();
  final.Close();
}

}  // namespace vantrel
