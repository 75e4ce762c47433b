// The host's echo list: ECHOLIST.BBS read once per run into entries in file
// order, looked up by exact tag. The file must still be there on every call;
// that test is one stat of the path found last time, and a directory search
// only when that path is gone.
#include "echodata/echo_list.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_names.h"
#include "platform/program_end.h"
#include "platform/text_file.h"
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
// next call can test it with one stat.
std::string ResolvedPathOf(std::string_view dosName, const DirectoryEntry& found) {
  std::optional<std::string_view> directory = DirectoryPart(dosName);
  std::string name = directory ? std::string(*directory) + "\\" + found.name : found.name;
  return HostPath(name).value_or(std::string());
}

// Whether ECHOLIST.BBS is still there; refreshes the cached host path.
bool EchoListExists(EchoList& list, const Settings& settings) {
  if (!list.hostPath.empty() && HostEntryExists(list.hostPath)) return true;
  std::optional<DirectoryEntry> found = FindFirstEntry(settings.echoListPath.str());
  if (!found) {
    list.hostPath.clear();
    return false;
  }
  list.hostPath = ResolvedPathOf(settings.echoListPath.str(), *found);
  return true;
}

EchoEntry EntryFromLine(std::string_view line) {
  EchoEntry entry;
  entry.tag = LeftChars(line, 7);
  entry.mark = MidChars(line, 8, 1);
  entry.description = MidChars(line, 10, 28);
  entry.column39Text = MidChars(line, 39, 16);
  entry.column57Text = MidChars(line, 57, 7);
  return entry;
}

}  // namespace

void LoadEchoList(EchoList& list, const Settings& settings) {
  if (!EchoListExists(list, settings)) EndWithMessage(1, kNotFoundMessage);
  if (list.echoListLoaded) return;

  list.entries.clear();
  list.firstIndexByTag.clear();
  TextReader reader =
      TextReader::Open(settings.echoListPath.str(), ReadMode::kOrdinary, kEchoLineCapacity);
  std::string line;
  // The end test follows each line, so an empty file still gives one entry.
  do {
    reader.ReadLine(line);
    list.entries.push_back(EntryFromLine(line));
    // The earlier line of a tag keeps the index entry.
    list.firstIndexByTag.emplace(list.entries.back().tag.str(), list.entries.size() - 1);
  } while (!reader.AtEnd());
  reader.Close();
  list.echoListLoaded = true;
}

const EchoEntry* FindEcho(EchoList& list, const Settings& settings, std::string_view tag) {
  LoadEchoList(list, settings);
  auto it = list.firstIndexByTag.find(std::string(TestedPart(tag)));
  if (it == list.firstIndexByTag.end()) return nullptr;
  return &list.entries[it->second];
}

}  // namespace vantrel
