// The calls on a held directory on Windows: by path, a directory checked
// through its handle at its open and every entry opened as itself, so that
// a reparse point (a symbolic link or a junction) is never followed (see
// directory_calls.h).
#include <errno.h>
#include <fcntl.h>

#include "platform/files/directory_calls.h"
#include "platform/files/file_operations.h"
#include "platform/process/windows_text_win32.h"

namespace vantrel::file_operations {

namespace {

std::string Joined(const HeldDirectory& directory, std::string_view name) {
  return directory.path + "/" + std::string(name);
}

// What a listed entry is. A reparse point is a link only when its handle,
// opened as itself, says it stands for another name (or cannot say): a
// deduplicated file or one kept in the cloud is the file it holds.
EntryKind KindOfEntry(const std::string& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    struct stat info {};
    if (LinkStatus(path, info) != 0 || S_ISLNK(info.st_mode)) return EntryKind::kLink;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::kOther;
  return EntryKind::kFile;
}

// 0 when `path` is a directory and no link, as its handle (opened as
// itself) tells; -1 with errno else.
int CheckDirectory(const std::string& path) {
  struct stat info {};
  if (LinkStatus(path, info) != 0) return -1;
  if (S_ISDIR(info.st_mode)) return 0;
  errno = S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
  return -1;
}

}  // namespace

int HoldDirectoryAt(const HeldDirectory& parent, std::string_view name, HeldDirectory& held) {
  const std::string path = Joined(parent, name);
  CallOperationHook("open", path);
  if (CheckDirectory(path) != 0) return -1;
  held.path = path;
  return 0;
}

void ReleaseDirectory(HeldDirectory&) {}

int OpenAt(const HeldDirectory& directory, std::string_view name, int flags, mode_t mode) {
  return Open(Joined(directory, name), flags | O_NOFOLLOW, mode);
}

int MakeDirectoryAt(const HeldDirectory& directory, std::string_view name) {
  return MakeDirectory(Joined(directory, name));
}

int LinkInto(const OpenDirectory& from, const std::string& fromName,
             const HeldDirectory& directory, std::string_view name) {
  return Link(from.Join(fromName), Joined(directory, name));
}

int RenameInto(const OpenDirectory& from, const std::string& fromName,
               const HeldDirectory& directory, std::string_view name) {
  return Rename(from.Join(fromName), Joined(directory, name));
}

int UnlinkAt(const HeldDirectory& directory, std::string_view name, bool folder) {
  const std::string path = Joined(directory, name);
  return folder ? RemoveDirectory(path) : Unlink(path);
}

int RenameAt(const HeldDirectory& directory, std::string_view from, std::string_view to) {
  return Rename(Joined(directory, from), Joined(directory, to));
}

int SyncHeldDirectory(const HeldDirectory&) { return 0; }

int ListEntries(const HeldDirectory& directory, std::vector<ListedEntry>& entries) {
  std::vector<std::string> names;
  const int error = ReadNames(directory.path, names);
  if (error != 0) {
    errno = error;
    return -1;
  }
  for (std::string& name : names) {
    const std::string path = Joined(directory, name);
    const DWORD attributes = GetFileAttributesW(windows::WideFromCp437(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;  // gone meanwhile
    entries.push_back({std::move(name), KindOfEntry(path, attributes)});
  }
  return 0;
}

}  // namespace vantrel::file_operations
