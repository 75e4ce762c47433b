// The calls on a held directory on POSIX systems: relative to its
// descriptor, never following a link (see directory_calls.h).
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/files/directory_calls.h"
#include "platform/files/file_operations.h"

namespace vantrel::file_operations {

namespace {

// Opens, lists and changes the entries of a directory through its descriptor, which stays with the
// same directory even when its path is renamed or replaced. HoldDirectoryAt fills a HeldDirectory,
// the calls after it pass its descriptor to the system, and ReleaseDirectory closes it. The path
// kept beside the descriptor only names entries for the hook and for directories held below it.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string Joined(const HeldDirectory& directory, std::string_view name) {
  return directory.path + "/" + std::string(name);
}

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

// The kind a listing gives, or the entry's status where it gives none.
int KindOfEntry(int fd, const dirent& entry, EntryKind& kind) {
  switch (entry.d_type) {
    case DT_REG:
      kind = EntryKind::kFile;
      return 0;
    case DT_DIR:
      kind = EntryKind::kDirectory;
      return 0;
    case DT_LNK:
      kind = EntryKind::kLink;
      return 0;
    case DT_UNKNOWN:
      // Some file systems do not fill in d_type, so the kind comes from the status below.
      break;
    default:
      kind = EntryKind::kOther;
      return 0;
  }
  struct stat info {};
  const int result =
      Counted([&] { return ::fstatat(fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW); });
  if (result == 0) kind = KindOf(info.st_mode);
  return result;
}

// O_NOFOLLOW with O_DIRECTORY gives ENOTDIR for a link: ELOOP says what
// it is.
void TellLinkApart(int parent, const std::string& name) {
  if (errno != ENOTDIR) return;
  struct stat info {};
  // Called directly and not through Counted, so this extra look does not shift the numbering of
  // operations.
  const bool link =
      ::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
  // Set again because fstatat may have changed errno; an entry that has vanished meanwhile keeps
  // ENOTDIR.
  errno = link ? ELOOP : ENOTDIR;
}

}  // namespace

int HoldDirectoryAt(const HeldDirectory& parent, std::string_view name, HeldDirectory& held) {
  const std::string path = Joined(parent, name);
  CallOperationHook("open", path);
  // A string_view need not end in a NUL, which the system call needs, hence the copy.
  const std::string leaf(name);
  const int fd = Counted([&] { return ::openat(parent.fd, leaf.c_str(), kDirectoryFlags); });
  if (fd < 0) {
    TellLinkApart(parent.fd, leaf);
    return -1;
  }
  // The old directory is let go only once the new one is open, so a failure leaves `held` as it
  // was. `held` may also be `parent` itself, to step down a level, since path and descriptor are
  // ready by now.
  ReleaseDirectory(held);
  held.fd = fd;
  held.path = path;
  return 0;
}

void ReleaseDirectory(HeldDirectory& held) {
  if (held.fd >= 0) ::close(held.fd);
  // With -1 a second release does nothing, and cannot close a descriptor number that has been
  // reused.
  held.fd = -1;
}

int OpenAt(const HeldDirectory& directory, std::string_view name, int flags, mode_t mode) {
  CallOperationHook("open", Joined(directory, name));
  const std::string leaf(name);
  const int all = flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  return Counted([&] { return ::openat(directory.fd, leaf.c_str(), all, mode); });
}

int MakeDirectoryAt(const HeldDirectory& directory, std::string_view name) {
  const std::string leaf(name);
  return Counted([&] { return ::mkdirat(directory.fd, leaf.c_str(), 0777); });
}

int LinkInto(const OpenDirectory& from, const std::string& fromName,
             const HeldDirectory& directory, std::string_view name) {
  const std::string leaf(name);
  return Counted([&] {
    return ::linkat(from.fd.get(), fromName.c_str(), directory.fd, leaf.c_str(), 0);
  });
}

int RenameInto(const OpenDirectory& from, const std::string& fromName,
               const HeldDirectory& directory, std::string_view name) {
  CallOperationHook("rename", Joined(directory, name));
  const std::string leaf(name);
  // An existing file called `name` is replaced. Both directories must be on one file system, else
  // this fails with EXDEV.
  return Counted(
      [&] { return ::renameat(from.fd.get(), fromName.c_str(), directory.fd, leaf.c_str()); });
}

int UnlinkAt(const HeldDirectory& directory, std::string_view name, bool folder) {
  CallOperationHook("unlink", Joined(directory, name));
  const std::string leaf(name);
  // Without AT_REMOVEDIR a directory is refused; with it, anything but an empty directory is.
  return Counted([&] { return ::unlinkat(directory.fd, leaf.c_str(), folder ? AT_REMOVEDIR : 0); });
}

int RenameAt(const HeldDirectory& directory, std::string_view from, std::string_view to) {
  CallOperationHook("rename", Joined(directory, to));
  const std::string source(from), target(to);
  return Counted(
      [&] { return ::renameat(directory.fd, source.c_str(), directory.fd, target.c_str()); });
}

int SyncHeldDirectory(const HeldDirectory& directory) {
  const int result = Counted([&] { return ::fsync(directory.fd); });
  // Some file systems cannot flush a directory; what was done stands there.
  if (result != 0 && errno == EINVAL) return 0;
  return result;
}

int ListEntries(const HeldDirectory& directory, std::vector<ListedEntry>& entries) {
  // A listing of its own: the held descriptor keeps its place for the calls.
  const int fd = Counted([&] { return ::openat(directory.fd, ".", kDirectoryFlags); });
  if (fd < 0) return -1;
  // On success the stream owns the descriptor and closedir closes it; on failure it must be closed
  // here.
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  int result = 0;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      if (errno != 0) result = -1;
      break;
    }
    const char* name = entry->d_name;
    // Skips exactly "." and ".."; names such as ".a" or "..a" are listed.
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    ListedEntry found{name, EntryKind::kOther};
    if (KindOfEntry(::dirfd(listing), *entry, found.kind) != 0) {
      result = -1;
      break;
    }
    // Entries are appended to what the caller passed in, and those found before a failure stay
    // there.
    entries.push_back(std::move(found));
  }
  // closedir may change errno, so the reason for a failure is kept across it.
  const int error = errno;
  ::closedir(listing);
  errno = error;
  return result;
}

}  // namespace vantrel::file_operations
