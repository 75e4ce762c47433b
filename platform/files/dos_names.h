// DOS names on the host's file system.
//
// A name is split at "\" and "/". "X:" in front names DOS drive X, the host
// directory in VANTREL_DRIVE_X (X in upper case; from the environment, the
// settings file or a DOSBox mount, platform/process/environment.h); a drive
// without such a setting (or with an empty one) ends the run with FatalError
// "Drive X: is not mapped: set VANTREL_DRIVE_X", and one mapped to what is
// not a directory with "Drive X: is mapped to PATH, which is not a
// directory", where the drive is first used. A name without a drive is a
// host path (absolute, or relative to the current directory). Every
// component is matched against its directory's entries without regard to
// ASCII case: an entry in exactly the written case wins, otherwise the first
// entry the directory lists that matches; a component that matches nothing
// is used as written. Empty components are skipped. A name with an empty
// drive letter (":\MAILIN\...") or a NUL byte names no file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_identity.h"

namespace vantrel {

// The host directory of DOS drive `letter` (upper case) and, when it
// cannot be used, the FatalError text a name on it would end with (""
// when it can). It ends nothing itself, so a check can list every drive's
// problem at once.
struct DriveMapping {
  std::string directory;
  std::string problem;
};
DriveMapping MappingOfDrive(char letter);

// The host path of a DOS name, or nullopt when the name names no file.
std::optional<std::string> HostPath(std::string_view dosName);
// The same with the last component as written, not looked for: what an
// open tries first, as the entry in exactly the written case wins; only
// where that finds no entry is HostPath needed.
std::optional<std::string> HostPathAsWritten(std::string_view dosName);

struct DirectoryEntry {
  std::string name;  // as the directory holds it
  std::uint64_t size = 0;
};

// "?" matches exactly one byte, letters match without regard to ASCII case,
// every other byte ("*" included) matches only itself. A pattern holding "\"
// or "/" (separators in a DOS name) matches nothing.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

// The first entry (in directory order, of any kind) whose name matches the
// pattern's last component, inside the directory that the rest of the
// pattern names; nullopt when none does or the directory does not exist.
// Wild cards work in the last component only: a "?" in the directory part
// names no directory. A plain name finds its exact-case entry first.
std::optional<DirectoryEntry> FindFirstEntry(std::string_view dosPattern);

// The names (only: no size is looked up) of a directory that must be read,
// in the order the directory lists them: nullopt when there is no such
// directory (nothing of that name, or not a directory); a directory that is
// there but cannot be read (no permission, an I/O error) ends with the
// run-time error stop, naming it.
std::optional<std::vector<std::string>> ReadDirectoryNames(std::string_view dosDirectory);

// Whether a resolved host path still names an existing entry (one stat).
bool HostEntryExists(const std::string& hostPath);
// The version of the file at a resolved host path (one stat), or nullopt
// when there is none.
std::optional<FileIdentity> HostFileIdentity(const std::string& hostPath);
// Whether the file system at a resolved host path keeps a change's time to
// the nanosecond (platform/files/file_operations.h KeepsFineTimes).
bool HostKeepsFineTimes(const std::string& hostPath);

// Lets a host path (GTPATH=/srv/bbs/gt) count as a mapped drive: the host's
// files may be reached inside it as inside a drive's directory
// (platform/files/directory_walk.h). A name with a drive letter is one
// already. Until the end of the run.
void CountAsDrive(std::string_view dosName);

// Whether a DOS name names an existing directory (a link to one counts).
bool NamesDirectory(std::string_view dosName);

}  // namespace vantrel
