// Echo classification: for each conference line the description, the tag
// test, the route lookup, the age in days and the choice of its section.
#include "report/classification.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/text.h"

namespace vantrel {
namespace {

constexpr std::size_t kPreparedWidth = 51;
constexpr char kCheckMark = '\xFB';

// Columns `start` (from 1) to `start + count - 1` of a line, as far as it
// reaches.
std::string_view Columns(std::string_view line, std::size_t start, std::size_t count) {
  return start > line.size() ? std::string_view() : line.substr(start - 1, count);
}

// The age in days, right-aligned in three columns (wider when it needs to).
std::string_view DayText(std::int16_t days, std::array<char, 8>& room) {
  std::size_t at = room.size();
  const bool negative = days < 0;
  unsigned value = negative ? 0u - static_cast<unsigned>(days) : static_cast<unsigned>(days);
  do {
    room[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (negative) room[--at] = '-';
  while (room.size() - at < 3) room[--at] = ' ';
  return std::string_view(room.data() + at, room.size() - at);
}

// The first 15 columns of a prepared line (its front, then the
// description, then blanks), built without building the line: the tag and
// the status mark are read there before the line's section is known.
class PreparedHead {
 public:
  PreparedHead() = default;
  PreparedHead(std::string_view front, std::string_view description) {
    std::size_t at = front.copy(bytes_.data(), bytes_.size());
    at += description.copy(bytes_.data() + at, bytes_.size() - at);
    std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(at), bytes_.end(), ' ');
  }
  std::string_view Tag() const { return std::string_view(bytes_.data() + 8, 7); }
  char Mark() const { return bytes_[3]; }

 private:
  std::array<char, 15> bytes_{};
};

// What the lookups found for one line, made a few lines before the line
// is classified so that the memory they point to is fetched meanwhile.
struct Lookup {
  const EchoDescription* description = nullptr;  // from the echo list
  const RouteFacts* route = nullptr;             // null: no routing entry
  PreparedHead head;
  bool hasTag = false;  // columns 9 to 15 hold an echo tag
};

// The part of a line in front of its description: columns 1 to 23 when the
// echo list has one, else the whole line.
std::string_view Front(std::string_view line, const Lookup& lookup) {
  return lookup.description != nullptr ? line.substr(0, 23) : line;
}

Lookup Look(std::string_view line, const ClassifyInput& input) {
  Lookup lookup;
  if (input.echoNames != nullptr) {
    lookup.description = input.echoNames->FindDescription(Columns(line, 9, 7));
  }
  const std::string_view front = Front(line, lookup);
  // The description shows in the first 15 columns only after a short front.
  lookup.head = PreparedHead(front, lookup.description != nullptr && front.size() < 15
                                        ? lookup.description->view()
                                        : std::string_view());
  // Columns 9 to 15 with no blank at either end, the first an upper-case E.
  const std::string_view tag = lookup.head.Tag();
  lookup.hasTag = tag.front() == 'E' && tag.back() != ' ';
  if (lookup.hasTag) lookup.route = input.routes.FindLastFacts(tag);
  __builtin_prefetch(lookup.description);
  __builtin_prefetch(lookup.route);
  return lookup;
}

// Fetches ahead the index slots that Look will read for a line.
void FetchSlots(std::string_view line, const ClassifyInput& input) {
  if (input.echoNames != nullptr) input.echoNames->Prefetch(Columns(line, 9, 7));
  if (line.size() >= 15) input.routes.Prefetch(line.substr(8, 7));
}

// Where one line goes and what follows its first 51 columns there.
struct Placement {
  Category category = Category::kAvailable;
  const RouteFacts* route = nullptr;  // null: no source or stamp of its own
  bool withAge = false;               // source, stamp and age follow
};

// The section of a line whose tag is routed as `route`; `mark` is its
// column 4.
Placement Place(const RouteFacts& route, char mark, const ClassifyInput& input) {
  if (route.sponsored) return {Category::kSponsored, &route, false};
  if (route.neverArrived) return {Category::kNotArrived, &route, false};
  if (route.stampNumber < static_cast<std::int32_t>(input.todayStamp) - input.oldDays) {
    return {Category::kDead, &route, true};
  }
  if (route.source.view() == input.linkAddress) return {Category::kFromYou, &route, false};
  return {mark == kCheckMark ? Category::kToYou : Category::kAvailable, &route, true};
}

// What follows the first 51 columns: the source, stamp and age in days as
// the section shows them.
void AppendTail(std::string& to, const Placement& placed, const ClassifyInput& input) {
  if (placed.route == nullptr || placed.category == Category::kSponsored) return;
  const std::string_view source = placed.route->source.view();
  const std::string_view stamp = placed.route->stamp.view();
  if (placed.category == Category::kNotArrived) {
    to.append("    ").append(source);
    return;
  }
  std::array<char, 8> room;
  const std::string_view days =
      DayText(static_cast<std::int16_t>(input.todayStamp - placed.route->stampNumber), room);
  if (placed.withAge) {
    to.append("    ").append(source).append("  ").append(stamp).append("  ").append(days);
    return;
  }
  // From the link itself: its source columns stay blank. Both halves are
  // cut on their own, so the line may pass 255 bytes.
  const std::size_t start = to.size();
  to.append("             ").append(stamp).append("  ").append(days);
  if (to.size() - start > kTextCapacity) to.resize(start + kTextCapacity);
}

// One conference line (its first 255 bytes) into its section, or nowhere
// when it holds no echo tag. It is written straight into its section's
// buffer: this runs for every line of every report.
void ClassifyLine(std::string_view line, const Lookup& lookup, const ClassifyInput& input,
                  Sections& sections) {
  if (!lookup.hasTag) return;
  Placement placed;
  if (lookup.route != nullptr) placed = Place(*lookup.route, lookup.head.Mark(), input);
  const int index = static_cast<int>(placed.category);
  std::string& to = sections.text[index];
  const std::size_t start = to.size();
  to.append(Front(line, lookup));
  if (lookup.description != nullptr) to.append(lookup.description->view());
  if (to.size() - start < kPreparedWidth) to.resize(start + kPreparedWidth, ' ');
  AppendTail(to, placed, input);
  if (placed.category != Category::kFromYou && to.size() - start > kTextCapacity) {
    to.resize(start + kTextCapacity);
  }
  to.append("\r\n");
  ++sections.count[index];
}

}  // namespace

std::vector<std::string> Sections::Lines(Category category) const {
  std::vector<std::string> lines;
  const std::string& all = text[static_cast<int>(category)];
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find("\r\n", at);
    lines.push_back(all.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Lines are looked up kLookAhead lines before they are classified, and
// their index slots fetched kFetchAhead lines before that: the lookups of
// the next lines wait for memory while this one is written.
void ClassifyTable(const LineBuffer& tableLines, const ClassifyInput& input, Sections& sections) {
  constexpr std::size_t kLookAhead = 4;
  constexpr std::size_t kFetchAhead = 8;
  std::array<Lookup, 8> ahead;  // by line number modulo 8, more than kLookAhead
  sections.Clear();
  const std::size_t count = tableLines.size();
  for (std::size_t i = 1; i < count && i <= kLookAhead; ++i) {
    ahead[i % ahead.size()] = Look(tableLines[i], input);
  }
  for (std::size_t i = 1; i < count; ++i) {
    if (i + kLookAhead + kFetchAhead < count) {
      FetchSlots(tableLines[i + kLookAhead + kFetchAhead], input);
    }
    if (i + kLookAhead < count) {
      ahead[(i + kLookAhead) % ahead.size()] = Look(tableLines[i + kLookAhead], input);
    }
    ClassifyLine(tableLines[i], ahead[i % ahead.size()], input, sections);
  }
}

}  // namespace vantrel
