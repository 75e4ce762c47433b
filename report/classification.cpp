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

int IndexOf(Category category) { return static_cast<int>(category); }

// A finished line into its section, cut to 255 bytes.
void Add(Sections& sections, Category category, std::string&& text) {
  if (text.size() > kTextCapacity) text.resize(kTextCapacity);
  sections[IndexOf(category)].push_back(std::move(text));
}

// Columns `start` (from 1) to `start + count - 1` of a line, as far as it
// reaches.
std::string_view Columns(std::string_view line, std::size_t start, std::size_t count) {
  return start > line.size() ? std::string_view() : line.substr(start - 1, count);
}

// One conference line (its first 255 bytes) into its section, or nowhere
// when it holds no echo tag. The line is built in one string that becomes
// the section's line: this runs for every line of every report.
void ClassifyLine(std::string_view line, const ClassifyInput& input, Sections& sections) {
  std::string text;
  text.reserve(kTextCapacity + 32);
  const EchoEntry* entry =
      input.echoNames != nullptr ? input.echoNames->Find(Columns(line, 9, 7)) : nullptr;
  if (entry != nullptr) {
    text.append(line.substr(0, 23)).append(entry->description.str());
  } else {
    text.append(line);
  }
  if (text.size() < kPreparedWidth) text.resize(kPreparedWidth, ' ');

  // Columns 9 to 15 with no blank at either end, the first an upper-case E.
  const std::string_view tag = std::string_view(text).substr(8, 7);
  if (tag.front() != 'E' || tag.back() == ' ') return;

  const RouteEntry* route = input.routes.FindLast(tag);
  if (route == nullptr) {
    // An echo without a routing entry has no source or stamp of its own.
    Add(sections, Category::kAvailable, std::move(text));
    return;
  }
  const std::string& source = route->source.str();
  const std::string& stamp = route->stamp.str();

  const std::int32_t stampNumber = ReadSignedNumber(stamp);
  const auto dayCount = static_cast<std::int16_t>(input.todayStamp - stampNumber);
  std::string dayText = std::to_string(dayCount);
  if (dayText.size() < 3) dayText.insert(0, 3 - dayText.size(), ' ');
  const auto withSourceAndAge = [&]() -> std::string&& {
    text.append("    ").append(source).append("  ").append(stamp).append("  ").append(dayText);
    return std::move(text);
  };

  if (source == "Sponsor") {
    Add(sections, Category::kSponsored, std::move(text));
  } else if (stamp == "0000") {
    text.append("    ").append(source);
    Add(sections, Category::kNotArrived, std::move(text));
  } else if (stampNumber < static_cast<std::int32_t>(input.todayStamp) - input.oldDays) {
    Add(sections, Category::kDead, withSourceAndAge());
  } else if (source == input.linkAddress) {
    // The source is the link itself, so its columns stay blank. Both halves
    // are cut on their own, so the line may pass 255 bytes.
    std::string rest = "             " + stamp + "  " + dayText;
    rest.resize(TestedPart(rest).size());
    text.append(rest);
    sections[IndexOf(Category::kFromYou)].push_back(std::move(text));
  } else if (text[3] == kCheckMark) {
    Add(sections, Category::kToYou, withSourceAndAge());
  } else {
    Add(sections, Category::kAvailable, withSourceAndAge());
  }
}

}  // namespace

Sections ClassifyTable(const std::vector<std::string>& tableLines, const ClassifyInput& input) {
  Sections sections;
  for (std::size_t i = 1; i < tableLines.size(); ++i) ClassifyLine(tableLines[i], input, sections);
  return sections;
}

}  // namespace vantrel
