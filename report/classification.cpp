// Echo classification: the header scan for the link address, the table scan,
// and for each conference line the description, the tag test, the route
// lookup, the age in days and the choice of its category.
#include "report/classification.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "echodata/echo_list.h"
#include "echodata/route_table.h"
#include "platform/clock.h"
#include "platform/text_file.h"
#include "report/work_files.h"
#include "support/day_numbers.h"
#include "support/text.h"

namespace vantrel {
namespace {

constexpr std::size_t kPreparedWidth = 51;
constexpr char kCheckMark = '\xFB';

struct CategoryText {
  std::string_view title;
  std::string_view underline;
};

// Dead's title is built from the day limit; its entry here holds the words
// around the number.
constexpr std::array<CategoryText, kCategoryCount> kCategoryTexts = {{
    {" Echos I am receiving from you:", " =============================="},
    {" Echos leaving here for you:", " ==========================="},
    {" Other conferences available:", " ============================"},
    {" Echos sponsored here:", " ====================="},
    {" Echos that I have not seen for ", " ==============================================="},
    {" Echos that have been requested, but have not yet arrived here:",
     " =============================================================="},
}};

int IndexOf(Category category) { return static_cast<int>(category); }

// Today as the stamps count: days since 1 January 1987. Asked anew for each
// line, so that a run passing midnight uses the new date from then on.
std::uint16_t TodayStamp() {
  return static_cast<std::uint16_t>(TodayDayNumber() - kStampEpochDayNumber);
}

// The state of one call: the open category files.
class Classifier {
 public:
  explicit Classifier(ReportJob& job) : job_(job) {}

  void Run() {
    job_.oldDays = ReadSignedNumber(job_.settings.dayLimit.str());
    job_.linkAddress.clear();
    for (int i = 0; i < kCategoryCount; ++i) {
      files_[i].emplace(TextWriter::Create(WorkFileName(kCategoryBases[i], job_)));
      const auto category = static_cast<Category>(i);
      files_[i]->WriteLine(CategoryTitle(category, job_.oldDays));
      files_[i]->WriteLine(CategoryUnderline(category));
      job_.categoryHasLines[i] = false;
    }

    TextReader extract = TextReader::Open(WorkFileName(kExtractBase, job_), ReadMode::kLossless);
    ScanHeader(extract);
    ScanTable(extract);
    extract.Close();

    for (int i = 0; i < kCategoryCount; ++i) {
      if (!job_.categoryHasLines[i]) files_[i]->WriteLine(kNoneLine);
      files_[i]->Close();
    }
  }

 private:
  // Reads up to the table's opening line; the last ECHOMAIL line before it
  // names the link. The first line is only tested for the opening word.
  void ScanHeader(TextReader& extract) {
    std::string line = extract.ReadLine();
    while (!IsTableLine(line) && !extract.AtEnd()) {
      extract.ReadLine(line);
      const std::string_view tested = TestedPart(line);
      if (UpperCase(WordAt(tested, 2)) == "ECHOMAIL") {
        job_.linkAddress = LeftChars(RightChars(tested, 8), 7);
      }
    }
  }

  // Classifies every line after the one that follows the opening line, up
  // to and including the closing line.
  void ScanTable(TextReader& extract) {
    if (extract.AtEnd()) return;
    std::string line = extract.ReadLine();
    while (!IsTableLine(line) && !extract.AtEnd()) {
      extract.ReadLine(line);
      Classify(std::string(TestedPart(line)));
    }
  }

  void Classify(std::string line) {
    if (job_.options.showEchoNames) {
      const EchoEntry* entry = FindEcho(job_.echoList, job_.settings, MidChars(line, 9, 7));
      if (entry != nullptr) line = LeftChars(line, 23) + entry->description.str();
    }
    if (line.size() < kPreparedWidth) line.resize(kPreparedWidth, ' ');
    const std::string& prepared = line;

    const std::string tag = Strip(MidChars(prepared, 9, 7), 'B', ' ');
    if (tag.size() != 7 || tag[0] != 'E') return;

    const RouteEntry* route = job_.routeTable.FindLast(tag);
    if (route == nullptr) {
      // An echo without a routing entry has no source or stamp of its own.
      Write(Category::kAvailable, prepared);
      return;
    }
    job_.routeSource = route->source.str();
    job_.routeStamp = route->stamp.str();
    const std::string& source = job_.routeSource;
    const std::string& stamp = job_.routeStamp;

    const std::uint16_t todayStamp = TodayStamp();
    const std::int32_t stampNumber = ReadSignedNumber(stamp);
    const auto dayCount = static_cast<std::int16_t>(todayStamp - stampNumber);
    std::string dayText = std::to_string(dayCount);
    if (dayText.size() < 3) dayText.insert(0, 3 - dayText.size(), ' ');
    const std::string ageColumns = "  " + stamp + "  " + dayText;

    if (source == "Sponsor") {
      Write(Category::kSponsored, prepared);
    } else if (stamp == "0000") {
      Write(Category::kNotArrived, prepared + "    " + source);
    } else if (stampNumber < static_cast<std::int32_t>(todayStamp) - job_.oldDays) {
      Write(Category::kDead, prepared + "    " + source + ageColumns);
    } else if (source == job_.linkAddress) {
      // The source is the link itself, so its columns stay blank.
      // Both halves are cut on their own, so the line may pass 255 bytes.
      std::string rest = "             " + stamp + "  " + dayText;
      rest.resize(TestedPart(rest).size());
      Write(Category::kFromYou, prepared + rest, /*cut=*/false);
    } else if (prepared[3] == kCheckMark) {
      Write(Category::kToYou, prepared + "    " + source + ageColumns);
    } else {
      Write(Category::kAvailable, prepared + "    " + source + ageColumns);
    }
  }

  void Write(Category category, std::string_view text, bool cut = true) {
    const int i = IndexOf(category);
    files_[i]->WriteLine(cut ? TestedPart(text) : text);
    job_.categoryHasLines[i] = true;
  }

  ReportJob& job_;
  std::array<std::optional<TextWriter>, kCategoryCount> files_;
};

}  // namespace

std::string CategoryTitle(Category category, std::int16_t oldDays) {
  const std::string_view title = kCategoryTexts[IndexOf(category)].title;
  if (category == Category::kDead) {
    return std::string(title) + std::to_string(oldDays) + " days or more:";
  }
  return std::string(title);
}

std::string_view CategoryUnderline(Category category) {
  return kCategoryTexts[IndexOf(category)].underline;
}

void ClassifyEchoes(ReportJob& job) { Classifier(job).Run(); }

}  // namespace vantrel
