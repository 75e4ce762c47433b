// The calls of the system on a directory held open, for the kept originals
// (platform/files/kept_files.h): every name is one entry of that directory,
// never followed when it is a symbolic link. Internal to platform/files.
//
// On POSIX systems a held directory is its descriptor, opened with
// O_DIRECTORY | O_NOFOLLOW, and each call is made relative to it (openat,
// fstatat, mkdirat, linkat, unlinkat, renameat), so a directory swapped for
// a link after the open changes nothing. Windows has no such calls: a held
// directory is its path, checked at the open through its handle (opened as
// itself) to be no symbolic link or junction, and the calls go by path,
// each entry opened as itself.
//
// Each call is counted by the fault injection (platform/files/
// fault_injection.h) and returns 0 (or a descriptor), or -1 with errno set.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_operations.h"

namespace vantrel::file_operations {

struct HeldDirectory {
  int fd = -1;       // POSIX: the directory's descriptor
  std::string path;  // for messages and, on Windows, the calls
};

// What an entry of a directory is, its symbolic links not followed.
enum class EntryKind { kFile, kDirectory, kLink, kOther };
struct ListedEntry {
  std::string name;
  EntryKind kind = EntryKind::kOther;
};

// Opens the entry `name` of `parent` as a directory: ELOOP for a symbolic
// link (or a reparse point), ENOTDIR for anything else that is not a
// directory.
int HoldDirectoryAt(const HeldDirectory& parent, std::string_view name, HeldDirectory& held);
void ReleaseDirectory(HeldDirectory& held);
// A directory a walk opened (platform/files/directory_walk.h) seen as held,
// for the calls below; never released: the walk's directory keeps its
// descriptor.
inline HeldDirectory ViewOf(const OpenDirectory& directory) {
  return {directory.fd.get(), directory.path};
}

// Opens the entry `name` (O_NOFOLLOW, O_NONBLOCK and O_NOCTTY added, so a
// FIFO never waits): a descriptor, or -1.
int OpenAt(const HeldDirectory& directory, std::string_view name, int flags, mode_t mode = 0);
int MakeDirectoryAt(const HeldDirectory& directory, std::string_view name);
// A hard link `name` to the entry `fromName` of the directory `from` (a
// link not followed).
int LinkInto(const OpenDirectory& from, const std::string& fromName,
             const HeldDirectory& directory, std::string_view name);
// Moves the entry `fromName` of the directory `from` into `directory` as
// `name` (a link not followed).
int RenameInto(const OpenDirectory& from, const std::string& fromName,
               const HeldDirectory& directory, std::string_view name);
// Removes a file, or with `folder` an empty directory.
int UnlinkAt(const HeldDirectory& directory, std::string_view name, bool folder);
int RenameAt(const HeldDirectory& directory, std::string_view from, std::string_view to);
int SyncHeldDirectory(const HeldDirectory& directory);
// Every entry but "." and "..", in the system's order: 0 or -1 with errno.
int ListEntries(const HeldDirectory& directory, std::vector<ListedEntry>& entries);

}  // namespace vantrel::file_operations
