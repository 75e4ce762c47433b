// Echo classification: for each conference line the description, the tag
// test, the route lookup, the age in days and the choice of its section.
#include "report/classification.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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
// in front of the number.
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

void Add(Sections& sections, Category category, std::string_view text) {
  sections[IndexOf(category)].emplace_back(TestedPart(text));
}

// One conference line (its first 255 bytes) into its section, or nowhere
// when it holds no echo tag.
void ClassifyLine(std::string line, const ClassifyInput& input, Sections& sections) {
  if (input.echoNames != nullptr) {
    const EchoEntry* entry = input.echoNames->Find(MidChars(line, 9, 7));
    if (entry != nullptr) line = LeftChars(line, 23) + entry->description.str();
  }
  if (line.size() < kPreparedWidth) line.resize(kPreparedWidth, ' ');
  const std::string& prepared = line;

  const std::string tag = Strip(MidChars(prepared, 9, 7), 'B', ' ');
  if (tag.size() != 7 || tag[0] != 'E') return;

  const RouteEntry* route = input.routes.FindLast(tag);
  if (route == nullptr) {
    // An echo without a routing entry has no source or stamp of its own.
    Add(sections, Category::kAvailable, prepared);
    return;
  }
  const std::string& source = route->source.str();
  const std::string& stamp = route->stamp.str();

  const std::int32_t stampNumber = ReadSignedNumber(stamp);
  const auto dayCount = static_cast<std::int16_t>(input.todayStamp - stampNumber);
  std::string dayText = std::to_string(dayCount);
  if (dayText.size() < 3) dayText.insert(0, 3 - dayText.size(), ' ');
  const std::string ageColumns = "  " + stamp + "  " + dayText;

  if (source == "Sponsor") {
    Add(sections, Category::kSponsored, prepared);
  } else if (stamp == "0000") {
    Add(sections, Category::kNotArrived, prepared + "    " + source);
  } else if (stampNumber < static_cast<std::int32_t>(input.todayStamp) - input.oldDays) {
    Add(sections, Category::kDead, prepared + "    " + source + ageColumns);
  } else if (source == input.linkAddress) {
    // The source is the link itself, so its columns stay blank. Both halves
    // are cut on their own, so the line may pass 255 bytes.
    std::string rest = "             " + stamp + "  " + dayText;
    rest.resize(TestedPart(rest).size());
    sections[IndexOf(Category::kFromYou)].push_back(prepared + rest);
  } else if (prepared[3] == kCheckMark) {
    Add(sections, Category::kToYou, prepared + "    " + source + ageColumns);
  } else {
    Add(sections, Category::kAvailable, prepared + "    " + source + ageColumns);
  }
}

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

Sections ClassifyTable(const std::vector<std::string>& tableLines, const ClassifyInput& input) {
  Sections sections;
  for (std::size_t i = 1; i < tableLines.size(); ++i) ClassifyLine(tableLines[i], input, sections);
  return sections;
}

}  // namespace vantrel
