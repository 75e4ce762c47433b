// DOS names on the host's file system: drive mapping, case-insensitive
// resolution of each component, and the directory search.
#include "platform/files/dos_names.h"

#include <errno.h>
#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <span>
#include <unordered_map>

#include "platform/files/directory_walk.h"
#include "platform/files/file_operations.h"
#include "platform/process/environment.h"
#include "platform/process/program_end.h"

namespace vantrel {

namespace ops = file_operations;

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsAsciiLetter(char c) { return AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'Z'; }

// "X:" in front: a DOS drive letter.
bool HasDriveLetter(std::string_view dosName) {
  return dosName.size() >= 2 && dosName[1] == ':' && IsAsciiLetter(dosName[0]);
}

std::string Join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string path = directory;
  if (path.back() != '/') path += '/';
  path.append(name);
  return path;
}

// The names of a directory as it was last listed, kept for the run: a host
// tree written in another letter case would otherwise be listed again for
// every name looked up in it. Upper-case name -> the first entry listed.
struct Listing {
  std::unordered_map<std::string, std::string> names;
  std::int64_t directoryChanged = 0;  // the directory's modification time when listed
  // The directory had not changed for a while when it was listed, so any
  // later change gives it another modification time (timestamps are
  // coarse: a change just before the listing might share its time).
  bool settled = false;
};

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

std::unordered_map<std::string, Listing>& KeptListings() {
  static std::unordered_map<std::string, Listing> listings;
  return listings;
}

// Lists `directory` from disk into the kept listings; nullptr when it
// cannot be opened. "" stands for the current directory in the paths built
// here.
const Listing* ListAgain(const std::string& directory) {
  ops::DirectoryListing dir(directory);
  if (!dir.IsOpen()) {
    KeptListings().erase(directory);
    return nullptr;
  }
  Listing& listing = KeptListings()[directory];
  listing.names.clear();
  const std::optional<std::int64_t> changed = dir.ChangedAt();
  const std::int64_t nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();
  listing.settled = changed && *changed / 1'000'000'000 + 2 < nowSeconds;
  listing.directoryChanged = changed.value_or(0);
  while (const std::string* name = dir.Next()) listing.names.emplace(UpperAscii(*name), *name);
  return &listing;
}

// The kept listing of `directory`, listed now (`fresh`) when there is none.
const Listing* KeptListing(const std::string& directory, bool& fresh) {
  auto it = KeptListings().find(directory);
  fresh = it == KeptListings().end();
  return fresh ? ListAgain(directory) : &it->second;
}

// Whether a settled listing still holds every name of its directory: the
// directory has not changed since.
bool StillCurrent(const std::string& directory, const Listing& listing) {
  return listing.settled && ops::DirectoryChangedAt(directory) == listing.directoryChanged;
}

// The entry of `directory` that `component` names: the one in exactly the
// written case, else the first listed that matches without regard to case;
// nullopt when none does. The kept listing only saves listing the directory
// again: what it offers is checked on disk, and a name it lacks counts as
// missing only when the directory has not changed since it was listed, or
// is not in a new listing either.
std::optional<std::string> MatchComponent(const std::string& directory,
                                          std::string_view component) {
  if (HostEntryExists(Join(directory, component))) return std::string(component);
  const std::string key = UpperAscii(component);
  bool fresh = false;
  const Listing* listing = KeptListing(directory, fresh);
  for (int attempt = 0; listing != nullptr && attempt < 2; ++attempt) {
    auto it = listing->names.find(key);
    if (it != listing->names.end() && (fresh || HostEntryExists(Join(directory, it->second)))) {
      return it->second;
    }
    if (fresh || (it == listing->names.end() && StillCurrent(directory, *listing))) break;
    listing = ListAgain(directory);
    fresh = true;
  }
  return std::nullopt;
}

// A DOS name split into where it starts and its components.
struct SplitName {
  bool namesNoFile = false;
  std::string base;  // "" for the current directory
  std::vector<std::string_view> components;
};

// The drives whose mapping has been found to be a directory, by the
// directory: one stat for each drive, not one for each name.
std::unordered_map<char, std::string>& CheckedDrives() {
  static std::unordered_map<char, std::string> checked;
  return checked;
}

// The host directory of a drive in use, or the end of the run.
std::string DriveBase(char letter) {
  const DriveMapping mapping = MappingOfDrive(letter);
  if (!mapping.problem.empty()) FatalError(mapping.problem);
  return mapping.directory;
}

SplitName Split(std::string_view dosName) {
  SplitName split;
  if (dosName.find('\0') != std::string_view::npos || (!dosName.empty() && dosName[0] == ':')) {
    split.namesNoFile = true;
    return split;
  }
  std::string_view rest = dosName;
  if (HasDriveLetter(rest)) {
    split.base = DriveBase(AsciiUpper(rest[0]));
    rest.remove_prefix(2);
  } else if (!rest.empty() && IsSeparator(rest[0])) {
    split.base = "/";
  }
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end > start) split.components.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return split;
}

// The directories a run has found, by the drive's directory and the
// components as written: while the run's directories are opened once
// (platform/files/directory_walk.h), each is resolved once too, and a name
// in it costs no look at the directories on the way.
struct FoundDirectories {
  std::uint64_t scope = 0;
  std::unordered_map<std::string, std::string> paths;
};

// Where the run keeps the host path of the directory `components` name
// below `base` ("" until it is found); nullptr outside a run's scope.
std::string* FoundDirectory(const std::string& base, std::span<const std::string_view> components) {
  static FoundDirectories found;
  const std::uint64_t scope = ops::DirectoriesOpenedOnce::Current();
  if (found.scope != scope) {
    found.paths.clear();
    found.scope = scope;
  }
  if (scope == 0 || components.empty()) return nullptr;
  std::string key = base;
  for (std::string_view component : components) key.append(1, '\0').append(component);
  return &found.paths[key];
}

// One component after another from `path` on; once one is not found, the
// rest cannot be found either (`exists` false).
void ResolveEach(std::string& path, std::span<const std::string_view> components, bool& exists) {
  for (std::string_view component : components) {
    std::optional<std::string> found;
    if (exists) found = MatchComponent(path, component);
    exists = found.has_value();
    path = Join(path, exists ? std::string_view(*found) : component);
  }
}

// The directories looked up afresh, kept in `kept` where all are found.
std::string ResolveAfresh(const std::string& base, std::span<const std::string_view> components,
                          std::string* kept, bool& exists) {
  std::string path = base;
  ResolveEach(path, components, exists);
  if (kept != nullptr && exists) *kept = path;
  return path;
}

// Looks something up (`lookUp(directory, exists)`, nullopt for nothing
// found) in the host directory that `components` name below `base`: in the
// one the run resolved before, and where that finds nothing because it is
// no directory any more (renamed or removed meanwhile), once more in one
// resolved afresh.
template <typename LookUp>
auto InDirectories(const std::string& base, std::span<const std::string_view> components,
                   LookUp lookUp) -> decltype(lookUp(base, true)) {
  std::string* kept = FoundDirectory(base, components);
  if (kept != nullptr && !kept->empty()) {
    auto found = lookUp(*kept, true);
    if (found || ops::IsDirectoryPath(*kept)) return found;
    kept->clear();
  }
  bool exists = true;
  return lookUp(ResolveAfresh(base, components, kept, exists), exists);
}

// The host path of a split name: its directories, then its last component.
std::string ResolveComponents(const SplitName& split) {
  if (split.components.empty()) return split.base;
  const std::span<const std::string_view> all(split.components);
  std::string asWritten;
  const std::optional<std::string> found =
      InDirectories(split.base, all.first(all.size() - 1),
                    [&](const std::string& directory, bool exists) -> std::optional<std::string> {
                      asWritten = Join(directory, all.back());
                      const std::optional<std::string> name =
                          exists ? MatchComponent(directory, all.back()) : std::nullopt;
                      if (!name) return std::nullopt;
                      return Join(directory, *name);
                    });
  return found.value_or(asWritten);
}

// Whether a drive's mapping may be a directory: false only for what is
// missing or something else. A path too long or a loop of links is left to
// the first use of the drive, which stops with the reason.
bool MayBeDirectory(const std::string& directory) {
  struct stat info {};
  if (ops::PathStatus(directory, info) == 0) return S_ISDIR(info.st_mode);
  return errno != ENOENT && errno != ENOTDIR;
}

}  // namespace

DriveMapping MappingOfDrive(char letter) {
  const std::string variable = std::string("VANTREL_DRIVE_") + letter;
  DriveMapping mapping;
  mapping.directory = EnvironmentValue(variable);
  if (mapping.directory.empty()) {
    // Windows' own drive needs no mapping, and no test: it is the drive.
    mapping.directory = ops::UnmappedDriveRoot(letter).value_or("");
    if (mapping.directory.empty()) {
      mapping.problem = std::string("Drive ") + letter + ": is not mapped: set " + variable;
    }
    return mapping;
  }
  auto checked = CheckedDrives().find(letter);
  if (checked != CheckedDrives().end() && checked->second == mapping.directory) return mapping;
  if (!MayBeDirectory(mapping.directory)) {
    mapping.problem = std::string("Drive ") + letter + ": is mapped to " + mapping.directory +
                      ", which is not a directory";
    return mapping;
  }
  CheckedDrives()[letter] = mapping.directory;
  return mapping;
}

std::optional<std::string> HostPath(std::string_view dosName) {
  const SplitName split = Split(dosName);
  if (split.namesNoFile) return std::nullopt;
  return ResolveComponents(split);
}

std::optional<std::string> HostPathAsWritten(std::string_view dosName) {
  const SplitName split = Split(dosName);
  if (split.namesNoFile) return std::nullopt;
  if (split.components.empty()) return split.base;
  const std::span<const std::string_view> all(split.components);
  const std::span<const std::string_view> directories = all.first(all.size() - 1);
  std::string* kept = FoundDirectory(split.base, directories);
  bool exists = true;
  const std::string directory = kept != nullptr && !kept->empty()
                                    ? *kept
                                    : ResolveAfresh(split.base, directories, kept, exists);
  return Join(directory, all.back());
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  if (pattern.size() != name.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A separator in a pattern would name another directory: never a match.
    if (IsSeparator(pattern[i]) || pattern[i] == '\0') return false;
    if (pattern[i] == '?') continue;
    if (AsciiUpper(pattern[i]) != AsciiUpper(name[i])) return false;
  }
  return true;
}

namespace {

// The first entry of `directory` that `pattern` (without separators) matches.
std::optional<DirectoryEntry> FindIn(const std::string& directory, std::string_view pattern) {
  if (pattern.find('?') == std::string_view::npos) {
    // A plain name is found as it is opened: the entry in exactly the
    // written case, else the one the kept listing holds.
    const std::optional<std::string> name = MatchComponent(directory, pattern);
    if (!name) return std::nullopt;
    return DirectoryEntry{*name, ops::EntrySize(Join(directory, *name))};
  }
  ops::DirectoryListing dir(directory);
  while (const std::string* name = dir.Next()) {
    if (MatchesDosPattern(pattern, *name)) {
      return DirectoryEntry{*name, ops::EntrySize(Join(directory, *name))};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<DirectoryEntry> FindFirstEntry(std::string_view dosPattern) {
  std::size_t lastSeparator = dosPattern.find_last_of("\\/");
  std::string_view directoryPart;
  std::string_view pattern;
  if (lastSeparator == std::string_view::npos) {
    // "C:NAME" searches the drive's directory.
    const bool drive = HasDriveLetter(dosPattern);
    directoryPart = dosPattern.substr(0, drive ? 2 : 0);
    pattern = dosPattern.substr(drive ? 2 : 0);
  } else {
    directoryPart = dosPattern.substr(0, lastSeparator + 1);
    pattern = dosPattern.substr(lastSeparator + 1);
  }
  const SplitName split = Split(directoryPart);
  if (split.namesNoFile || pattern.empty() || pattern.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  // Wild cards work in the last component only; a "?" further up (as when
  // an echo tag brings a separator in) names no directory.
  for (std::string_view component : split.components) {
    if (component.find('?') != std::string_view::npos) return std::nullopt;
  }
  return InDirectories(split.base, split.components, [&](const std::string& directory, bool) {
    return FindIn(directory, pattern);
  });
}

std::optional<std::vector<std::string>> ReadDirectoryNames(std::string_view dosDirectory) {
  const std::optional<std::string> directory = HostPath(dosDirectory);
  if (!directory) return std::nullopt;
  std::vector<std::string> names;
  const int error = ops::ReadNames(*directory, names);
  if (error == ENOENT || error == ENOTDIR) return std::nullopt;
  if (error != 0) {
    RuntimeErrorStop(RuntimeErrorCodeFor(error, false), "cannot read", dosDirectory, error);
  }
  return names;
}

bool HostEntryExists(const std::string& hostPath) { return ops::EntryExists(hostPath); }

std::optional<FileIdentity> HostFileIdentity(const std::string& hostPath) {
  struct stat status {};
  if (ops::PathStatus(hostPath, status) != 0) return std::nullopt;
  return ops::IdentityOf(status);
}

bool HostKeepsFineTimes(const std::string& hostPath) { return ops::KeepsFineTimes(hostPath); }

void CountAsDrive(std::string_view dosName) {
  if (HasDriveLetter(dosName)) return;
  if (const std::optional<std::string> hostPath = HostPath(dosName)) ops::SetHostRoot(*hostPath);
}

bool NamesDirectory(std::string_view dosName) {
  const std::optional<std::string> hostPath = HostPath(dosName);
  return hostPath && ops::IsDirectoryPath(*hostPath);
}

}  // namespace vantrel
