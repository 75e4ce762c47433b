// The routing table: the echo lines of the routing file's ROUTING
// INSTRUCTIONS sections, each with its source node and the stamp of its last
// arrival, read from the names of the echo's files in MAILIN on the mail
// drive. Start-up only counts the echo lines (for the progress bar); the
// first report of a run reads the table, and every later one shares it.
#include "echodata/route_table.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/host_files.h"
#include "platform/files/dos_names.h"
#include "platform/files/text_file.h"
#include "platform/process/clock.h"
#include "platform/process/program_end.h"
#include "support/day_numbers.h"
#include "support/decimal_digits.h"
#include "support/text.h"

namespace vantrel {
namespace {

constexpr std::string_view kSectionStart = "ROUTING INSTRUCTIONS";
constexpr std::string_view kSectionEnd = "END";
constexpr std::string_view kNoStamp = "0000";

std::string RoutingFilePath(const Settings& settings) { return RoutingFile(settings).str(); }

TextReader OpenRoutingFile(const Settings& settings) {
  std::string path = RoutingFilePath(settings);
  std::optional<TextReader> reader = TextReader::TryOpen(path, ReadMode::kOrdinary);
  if (!reader) FatalError(path + " does not exist!");
  return std::move(*reader);
}

// Follows the section lines: a line that is, blanks aside, ROUTING
// INSTRUCTIONS opens a section and one that is END closes it.
void TrackSection(std::string_view line, bool& inSection) {
  std::string stripped = TrimBlanks(line);
  if (stripped == kSectionStart) inSection = true;
  if (stripped == kSectionEnd) inSection = false;
}

bool IsEchoWord(std::string_view word) { return !word.empty() && word.front() == 'E'; }

// The value of a stamp of four digits; nullopt for anything else.
std::optional<int> StampValue(std::string_view stamp) {
  if (stamp.size() != 4) return std::nullopt;
  return DecimalValue<int>(stamp);
}

// The four-digit stamp of a MAILIN name (its characters 2 to 5).
std::optional<int> FourDigitStamp(std::string_view name) {
  return name.size() < 5 ? std::nullopt : StampValue(name.substr(1, 4));
}

// Whether `name` gives a better stamp than `best`: the greater four-digit
// stamp, else (neither has four digits) the first in name order.
bool GivesNewerStamp(const std::string& name, const std::string& best) {
  const std::optional<int> stamp = FourDigitStamp(name);
  const std::optional<int> bestStamp = FourDigitStamp(best);
  if (stamp.has_value() != bestStamp.has_value()) return stamp.has_value();
  if (stamp && *stamp != *bestStamp) return *stamp > *bestStamp;
  return name < best;
}

// The names in MAILIN, listed once per build. A stamp comes from the name
// matching "F????" + tag part that GivesNewerStamp chooses, whatever order
// the directory lists them in; the tag part is looked up in an index unless
// it brings wild cards of its own.
class MailinNames {
 public:
  explicit MailinNames(const std::string& mailDrive) : names_(ReadMailin(mailDrive)) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      const std::string& name = names_[i];
      if (name.size() < 5) continue;
      auto [it, added] = index_.emplace(KeyOf(name[0], std::string_view(name).substr(5)), i);
      if (!added && GivesNewerStamp(name, names_[it->second])) it->second = i;
    }
  }

  // Without a mail drive or its MAILIN directory every echo would seem never
  // to have arrived: the run ends instead.
  static std::vector<std::string> ReadMailin(const std::string& mailDrive) {
    if (mailDrive.empty()) FatalError("No mail drive in VANTREL.CNF: please run Vantrel setup");
    std::optional<std::vector<std::string>> names =
        ReadDirectoryNames(MailInDirectory(mailDrive).str());
    if (!names) FatalError("No MAILIN directory on drive " + mailDrive + ":");
    return std::move(*names);
  }

  // The stamp of the newest name matching "F????" + tail, or "0000".
  std::string StampFor(const std::string& tail) const {
    const std::string* match = NewestMatch(tail);
    return match ? MidChars(*match, 2, 4) : std::string(kNoStamp);
  }

 private:
  // The name's first character and the part after the four stamp
  // characters, in upper case: what a pattern without "?" in its tag part
  // compares.
  static std::string KeyOf(char first, std::string_view rest) {
    std::string key(1, first);
    key.append(rest);
    return UpperCase(key);
  }

  const std::string* NewestMatch(const std::string& tail) const {
    // A separator in the tag part would name another directory, and a NUL
    // names no file: neither finds anything in MAILIN.
    if (tail.find_first_of(std::string_view("\\/\0", 3)) != std::string::npos) return nullptr;
    if (tail.find('?') == std::string::npos) {
      auto it = index_.find(KeyOf('F', tail));
      return it == index_.end() ? nullptr : &names_[it->second];
    }
    std::string pattern = "F????" + tail;
    const std::string* newest = nullptr;
    for (const std::string& name : names_) {
      if (MatchesDosPattern(pattern, name) && (!newest || GivesNewerStamp(name, *newest))) {
        newest = &name;
      }
    }
    return newest;
  }

  std::vector<std::string> names_;  // in directory order
  std::unordered_map<std::string, std::size_t> index_;
};

// An arrival more than a day after today means a date setting that does not
// match the host's clock: every age in the reports would be wrong.
void CheckNoArrivalAfterToday(const RouteTable& table) {
  const std::uint16_t today = static_cast<std::uint16_t>(TodayDayNumber() - kStampEpochDayNumber);
  std::optional<int> newest;
  for (const RouteEntry& entry : table.entries) {
    const std::optional<int> stamp = StampValue(entry.stamp.str());
    if (stamp && (!newest || *stamp > *newest)) newest = stamp;
  }
  if (newest && *newest > today + 1) {
    FatalError("MAILIN holds arrivals dated after today (newest " +
               IsoText(DateOfStamp(static_cast<std::uint16_t>(*newest))) +
               "): check VANTREL_YEARS_BACK or VANTREL_TODAY");
  }
}

}  // namespace

void RouteTable::Add(RouteEntry entry) {
  RouteFacts& added = facts.emplace_back();
  added.source = ShortText<7>(entry.source.str());
  added.stamp = ShortText<7>(entry.stamp.str());
  added.stampNumber = ReadSignedNumber(entry.stamp.str());
  added.sponsored = entry.source == "Sponsor";
  added.neverArrived = entry.stamp == kNoStamp;
  entries.push_back(std::move(entry));
  // A later entry of the same tag takes over the index.
  lastIndexByTag.Insert(entries.back().tag.str(), entries.size() - 1, /*replace=*/true);
}

const RouteEntry* RouteTable::FindLast(std::string_view tag) const {
  const std::optional<std::size_t> at = lastIndexByTag.Find(tag);
  return at ? &entries[*at] : nullptr;
}

std::int32_t CountRoutedEchoes(const Settings& settings) {
  std::int32_t count = 0;
  TextReader reader = OpenRoutingFile(settings);
  bool inSection = false;
  std::string line;
  // The lines as written: only an upper-case E starts an echo tag here.
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    TrackSection(line, inSection);
    if (inSection && IsEchoWord(WordAt(line, 2))) ++count;
  }
  reader.Close();
  return count;
}

RouteTable ReadRouteTable(const Settings& settings, Progress& progress) {
  RouteTable table;
  progress.Status("Reading echomail dates into memory");

  TextReader reader = OpenRoutingFile(settings);
  // MAILIN is listed at the first echo line, so that an unmapped mail drive
  // stops the build there and a file without echo lines never touches it.
  std::optional<MailinNames> mailin;
  bool inSection = false;
  std::string line;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    std::string upper = UpperCase(line);
    TrackSection(upper, inSection);
    std::string word = WordAt(upper, 2);
    if (!inSection || !IsEchoWord(word)) continue;

    progress.RoutingBar(static_cast<std::int32_t>(table.entries.size() + 1));

    RouteEntry entry;
    entry.tag = word;
    entry.source = WordCount(upper) < 4 ? std::string("Sponsor") : WordAt(upper, 4);
    if (!mailin) mailin.emplace(settings.mailDrive.str());
    // The tag part comes from the whole word, before the tag is cut.
    entry.stamp = mailin->StampFor(MidChars(word, 5, 3) + "." + LeftChars(word, 3));
    table.Add(std::move(entry));
  }
  reader.Close();
  CheckNoArrivalAfterToday(table);
  return table;
}

}  // namespace vantrel
