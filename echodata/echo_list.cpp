// The host's echo list: ECHOLIST.BBS read once per run into entries in file
// order, looked up by exact tag (see echo_list.h).
#include "echodata/echo_list.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/files/dos_names.h"
#include "platform/process/program_end.h"
#include "platform/files/text_file.h"
#include "support/text.h"

namespace vantrel {
namespace {

// Only the first 100 characters of a line hold fields.
constexpr std::size_t kEchoLineCapacity = 100;

constexpr std::string_view kNotFoundMessage = "EchoList not found in GTPATH, PROGRAM HALTING";

// The directory part of a DOS name: everything before its last separator,
// with nothing left when the name has no separator.
std::optional<std::string_view> DirectoryPart(std::string_view dosName) {
  std::size_t last = dosName.find_last_of("\\/");
  if (last == std::string_view::npos) return std::nullopt;
  return dosName.substr(0, last);
}

// The host path of the entry that a search for `dosName` found, so that the
// next test can be one stat.
std::string ResolvedPathOf(std::string_view dosName, const DirectoryEntry& found) {
  std::optional<std::string_view> directory = DirectoryPart(dosName);
  std::string name = directory ? std::string(*directory) + "\\" + found.name : found.name;
  return HostPath(name).value_or(std::string());
}

// Columns `start` (from 1) to `start + count - 1` of a line, as far as it
// reaches: MidChars without a string of its own for every field of every
// line.
std::string_view Columns(std::string_view line, std::size_t start, std::size_t count) {
  return start > line.size() ? std::string_view() : line.substr(start - 1, count);
}

EchoEntry EntryFromLine(std::string_view line) {
  EchoEntry entry;
  entry.tag = Columns(line, 1, 7);
  entry.mark = Columns(line, 8, 1);
  entry.description = Columns(line, 10, 28);
  entry.column39Text = Columns(line, 39, 16);
  entry.column57Text = Columns(line, 57, 7);
  return entry;
}

}  // namespace

const EchoEntry* EchoList::Find(std::string_view tag) const {
  const std::optional<std::size_t> at = firstIndexByTag_.Find(TestedPart(tag));
  return at ? &entries_[*at] : nullptr;
}

bool EchoList::StillPresent(const Settings& settings) {
  if (!hostPath_.empty() && HostEntryExists(hostPath_)) return true;
  std::optional<DirectoryEntry> found = FindFirstEntry(settings.echoListPath);
  if (!found) {
    hostPath_.clear();
    return false;
  }
  hostPath_ = ResolvedPathOf(settings.echoListPath, *found);
  return true;
}

EchoList LoadEchoList(const Settings& settings) {
  EchoList list;
  if (!list.StillPresent(settings)) HaltWithoutEchoList();
  TextReader reader =
      TextReader::Open(settings.echoListPath, ReadMode::kOrdinary, kEchoLineCapacity);
  std::string line;
  // The end test follows each line, so an empty file still gives one entry.
  do {
    reader.ReadLine(line);
    list.entries_.push_back(EntryFromLine(line));
    list.descriptions_.emplace_back(list.entries_.back().description.str());
    // The earlier line of a tag keeps the index entry.
    list.firstIndexByTag_.Insert(list.entries_.back().tag.str(), list.entries_.size() - 1,
                                 /*replace=*/false);
  } while (!reader.AtEnd());
  reader.Close();
  return list;
}

void HaltWithoutEchoList() { EndWithMessage(1, kNotFoundMessage); }

}  // namespace vantrel
