// Echo classification: for each conference line the description, the tag
// test, the route lookup, the age in days and the choice of its section.
#include "report/classification.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "support/text.h"

namespace vantrel {
namespace {

constexpr std::size_t kPreparedWidth = 51;
constexpr char kCheckMark = '\xFB';

struct Bytes16 {
  char bytes[16];
};

// The age in days, right-aligned in three columns (wider when it needs to).
std::string_view DayText(std::int16_t days, std::array<char, 8>& room) {
  if (days >= 0 && days < 10000) {  // nearly every age: its columns at once
    const auto value = static_cast<unsigned>(days);
    const std::size_t width = value >= 1000 ? 4 : 3;
    room[4] = static_cast<char>('0' + value / 1000);
    room[5] = value >= 100 ? static_cast<char>('0' + value / 100 % 10) : ' ';
    room[6] = value >= 10 ? static_cast<char>('0' + value / 10 % 10) : ' ';
    room[7] = static_cast<char>('0' + value % 10);
    return std::string_view(room.data() + room.size() - width, width);
  }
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

// What the lookups found for one line, made a few lines before the line
// is classified so that the memory they point to is fetched meanwhile.
struct Lookup {
  const EchoDescription* description = nullptr;  // from the echo list
  const RouteFacts* route = nullptr;             // null: no routing entry
  char mark = ' ';                               // column 4
  bool hasTag = false;                           // columns 9 to 15 hold an echo tag
};

// Columns 9 to 15 with no blank at either end, the first an upper-case E.
bool IsEchoTag(std::string_view tag) { return tag.front() == 'E' && tag.back() != ' '; }

// The part of a line in front of its description: columns 1 to 23 when the
// echo list has one, else the whole line.
std::string_view Front(std::string_view line, const Lookup& lookup) {
  return lookup.description != nullptr ? line.substr(0, 23) : line;
}

// A tag's places in both tables as one index position: each place + 1 in
// 32 bits of its own, 0 for none.
constexpr std::size_t kPlaceBits = 32;
constexpr std::size_t kPlaceMask = (std::size_t{1} << kPlaceBits) - 1;
static_assert(sizeof(std::size_t) * 8 >= 2 * kPlaceBits);

std::size_t BothPlaces(std::optional<std::size_t> echo, std::optional<std::size_t> route) {
  const auto place = [](std::optional<std::size_t> at) { return at ? (*at + 1) & kPlaceMask : 0; };
  return place(echo) | place(route) << kPlaceBits;
}

// The description and routing facts of a packed tag, from both indexes or
// from the one index over both.
void Find(TagIndex::Packed packed, const ClassifyInput& input, Lookup& lookup) {
  if (input.bothTables == nullptr) {
    if (input.echoNames != nullptr) lookup.description = input.echoNames->FindDescription(packed);
    if (lookup.hasTag) lookup.route = input.routes.FindLastFacts(packed);
    return;
  }
  const std::optional<std::size_t> places = input.bothTables->Find(packed);
  if (!places) return;
  const std::size_t echo = *places & kPlaceMask;
  const std::size_t route = *places >> kPlaceBits;
  if (echo != 0 && input.echoNames != nullptr) {
    lookup.description = &input.echoNames->DescriptionAt(echo - 1);
  }
  if (route != 0 && lookup.hasTag) lookup.route = &input.routes.facts[route - 1];
}

// The tag is packed once for both lookups. A line shorter than 15 columns
// holds no tag: its column 15 could only come from a description, and the
// echo-list entries with a tag of under seven bytes (from lines of under
// seven columns) have none.
Lookup Look(std::string_view line, const ClassifyInput& input) {
  Lookup lookup;
  if (line.size() < 15) return lookup;
  const std::string_view tag = line.substr(8, 7);
  lookup.mark = line[3];
  lookup.hasTag = IsEchoTag(tag);
  Find(TagIndex::Pack(tag), input, lookup);
  __builtin_prefetch(lookup.description);
  __builtin_prefetch(lookup.route);
  return lookup;
}

// The index slots that Look will read for a line, to be fetched ahead.
struct Slots {
  const void* echo = nullptr;
  const void* route = nullptr;
};
Slots SlotsOf(std::string_view line, const ClassifyInput& input) {
  Slots slots;
  if (line.size() < 15) return slots;
  const TagIndex::Packed packed = TagIndex::Pack(line.substr(8, 7));
  if (input.bothTables != nullptr) {
    slots.echo = input.bothTables->SlotAddress(packed);
    return slots;
  }
  if (input.echoNames != nullptr) slots.echo = input.echoNames->SlotAddress(packed);
  slots.route = input.routes.SlotAddress(packed);
  return slots;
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

// Copies `n` bytes with moves of fixed size that may overlap: the pieces of
// a rebuilt line are short, and a call or a string instruction for each
// would cost more than the move.
void CopyPiece(char* to, const char* from, std::size_t n) {
  const auto move = [&](std::size_t at, auto word) {
    std::memcpy(&word, from + at, sizeof word);
    std::memcpy(to + at, &word, sizeof word);
  };
  if (n >= 16) {
    for (std::size_t at = 0; at + 16 < n; at += 16) move(at, Bytes16{});
    move(n - 16, Bytes16{});
  } else if (n >= 8) {
    move(0, std::uint64_t{});
    move(n - 8, std::uint64_t{});
  } else if (n >= 4) {
    move(0, std::uint32_t{});
    move(n - 4, std::uint32_t{});
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// One rebuilt line put together in place and added to its section in one
// piece: this runs for every line of every report. Its pieces always fit:
// a front of at most 255 bytes, a tail of at most 28 and CR LF.
class LineText {
 public:
  LineText& Add(std::string_view bytes) {
    CopyPiece(bytes_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    return *this;
  }
  // Blanks up to column 51, written as one fixed run past the end.
  void PadToPreparedWidth() {
    if (size_ >= kPreparedWidth) return;
    std::memset(bytes_ + size_, ' ', kPreparedWidth);
    size_ = kPreparedWidth;
  }
  void CutTo(std::size_t width) { size_ = std::min(size_, width); }
  std::size_t size() const { return size_; }
  std::string_view view() const { return std::string_view(bytes_, size_); }

 private:
  char bytes_[2 * kTextCapacity + 2];  // and CR LF
  std::size_t size_ = 0;
};

// What follows the first 51 columns: the source, stamp and age in days as
// the section shows them.
void AddTail(LineText& to, const Placement& placed, const ClassifyInput& input) {
  if (placed.route == nullptr || placed.category == Category::kSponsored) return;
  const std::string_view source = placed.route->source.view();
  const std::string_view stamp = placed.route->stamp.view();
  if (placed.category == Category::kNotArrived) {
    to.Add("    ").Add(source);
    return;
  }
  std::array<char, 8> room;
  const std::string_view days =
      DayText(static_cast<std::int16_t>(input.todayStamp - placed.route->stampNumber), room);
  if (placed.withAge) {
    to.Add("    ").Add(source).Add("  ").Add(stamp).Add("  ").Add(days);
    return;
  }
  // From the link itself: its source columns stay blank. Both halves are
  // cut on their own, so the line may pass 255 bytes.
  const std::size_t start = to.size();
  to.Add("             ").Add(stamp).Add("  ").Add(days);
  to.CutTo(start + kTextCapacity);
}

// One conference line (its first 255 bytes) into its section, or nowhere
// when it holds no echo tag.
void ClassifyLine(std::string_view line, const Lookup& lookup, const ClassifyInput& input,
                  Sections& sections) {
  if (!lookup.hasTag) return;
  Placement placed;
  if (lookup.route != nullptr) placed = Place(*lookup.route, lookup.mark, input);
  LineText text;
  text.Add(TestedPart(Front(line, lookup)));
  if (lookup.description != nullptr) text.Add(lookup.description->view());
  text.PadToPreparedWidth();
  AddTail(text, placed, input);
  if (placed.category != Category::kFromYou) text.CutTo(kTextCapacity);
  const int index = static_cast<int>(placed.category);
  text.Add("\r\n");
  sections.text[index].append(text.view());
  ++sections.count[index];
}

}  // namespace

TagIndex IndexBothTables(const EchoList* echoNames, const RouteTable& routes) {
  TagIndex both;
  const auto add = [&](std::string_view tag) {
    if (both.Find(tag)) return;
    const std::optional<std::size_t> echo =
        echoNames != nullptr ? echoNames->FirstIndexOf(tag) : std::nullopt;
    both.Insert(tag, BothPlaces(echo, routes.lastIndexByTag.Find(tag)), /*replace=*/false);
  };
  if (echoNames != nullptr) {
    for (const EchoEntry& entry : echoNames->entries()) add(entry.tag.str());
  }
  for (const RouteEntry& entry : routes.entries) add(entry.tag.str());
  return both;
}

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
      // Here, not in a function of its own: the compiler drops a call that
      // only fetches.
      const Slots slots = SlotsOf(tableLines[i + kLookAhead + kFetchAhead], input);
      __builtin_prefetch(slots.echo);
      __builtin_prefetch(slots.route);
    }
    if (i + kLookAhead < count) {
      ahead[(i + kLookAhead) % ahead.size()] = Look(tableLines[i + kLookAhead], input);
    }
    ClassifyLine(tableLines[i], ahead[i % ahead.size()], input, sections);
  }
}

}  // namespace vantrel
