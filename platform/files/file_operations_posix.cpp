// The system's side of the file operations on POSIX systems: the counted
// calls, and the small calls that only look or clean up.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#include <sys/xattr.h>
#endif

#include "platform/files/file_operations.h"

namespace vantrel::file_operations {

namespace {

// Puts the program's file operations onto POSIX calls, with two ways of reporting failure: the
// thin wrappers give -1 and leave the reason in errno, while the composed ones, such as
// OpenDirectoryAt and SyncDirectory, return the error number itself, 0 for success. Counted calls
// go through Counted, and some first give their path to CallOperationHook. The calls ending in At
// look names up from the descriptor in an OpenDirectory, whose path serves only to build names for
// the hook. To replace a file, CreationFor foretells what a new file will get, and
// TakeOverAttributes uses that to leave out needless changes.
std::int64_t Nanoseconds(const timespec& time) {
  // The cast comes before the multiplication so that it is done in 64 bits even where time_t is
  // narrower. 2 s and 5 ns give 2000000005; the range lasts until the year 2262.
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

int Open(const std::string& path, int flags, mode_t mode) {
  CallOperationHook("open", path);
  return Counted([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
}

// O_NONBLOCK keeps the open of a FIFO from waiting for its other end, and O_NOCTTY keeps a
// terminal from becoming the controlling one. O_NONBLOCK stays set on the descriptor, so later
// reads and writes may give EAGAIN.
int OpenNonBlocking(const std::string& path, int flags, mode_t mode) {
  return Open(path, flags | O_NONBLOCK | O_NOCTTY, mode);
}

// O_EXCL makes this fail with EEXIST when the name is taken, even by a dangling link, so success
// means that this call made the file.
int CreateNew(const std::string& path, mode_t mode) {
  return Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
}

int CreateTemporary(const std::string& path) { return CreateNew(path, 0600); }

// May give fewer bytes than asked, and 0 at the end of the file, so a caller that needs them all
// must loop.
ssize_t Read(int fd, void* buffer, std::size_t size) {
  return Counted([&] { return ::read(fd, buffer, size); });
}

ssize_t Write(int fd, const void* buffer, std::size_t size) {
  return Counted([&] { return ::write(fd, buffer, size); });
}

// Leaves the descriptor's position alone, so it can be mixed with Read on the same descriptor.
ssize_t ReadAt(int fd, void* buffer, std::size_t size, off_t offset) {
  return Counted([&] { return ::pread(fd, buffer, size, offset); });
}

ssize_t WriteAt(int fd, const void* buffer, std::size_t size, off_t offset) {
  return Counted([&] { return ::pwrite(fd, buffer, size, offset); });
}

int Status(int fd, struct stat& info) {
  return Counted([&] { return ::fstat(fd, &info); });
}

int Sync(int fd) {
  return Counted([&] { return ::fsync(fd); });
}

// Stays out of Counted, and so repeats an interrupted flush itself.
int SyncQuietly(int fd) {
  int result;
  do {
    result = ::fsync(fd);
  } while (result == -1 && errno == EINTR);
  return result;
}

int SyncData(int fd) {
  return Counted([&] { return ::fdatasync(fd); });
}

// The hook is told the new name, not the old one. An existing file at `to` is replaced in one
// step.
int Rename(const std::string& from, const std::string& to) {
  CallOperationHook("rename", to);
  return Counted([&] { return ::rename(from.c_str(), to.c_str()); });
}

int Unlink(const std::string& path) {
  CallOperationHook("unlink", path);
  return Counted([&] { return ::unlink(path.c_str()); });
}

// Follows a link to its target; LinkStatus looks at the link itself.
int CheckStatus(const std::string& path, struct stat& info) {
  CallOperationHook("check", path);
  return Counted([&] { return ::stat(path.c_str(), &info); });
}

int LinkStatus(const std::string& path, struct stat& info) {
  return Counted([&] { return ::lstat(path.c_str(), &info); });
}

// AT_SYMLINK_FOLLOW links the file a symbolic link leads to. LinkAt and LinkToPath pass 0 instead
// and link the symbolic link itself.
int Link(const std::string& from, const std::string& to) {
  return Counted(
      [&] { return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW); });
}

// The process's mask cuts these bits: with 022 the directory gets 0755.
int MakeDirectory(const std::string& path) {
  return Counted([&] { return ::mkdir(path.c_str(), 0777); });
}

int RemoveDirectory(const std::string& path) {
  return Counted([&] { return ::rmdir(path.c_str()); });
}

int Lock(int fd, int operation) {
  CallOperationHook("lock", "");
  return Counted([&] { return ::flock(fd, operation); });
}

// An empty path stands for the current directory, so the name is given alone. "/a" and "b" give
// "/a/b"; "/" and "b" give "/b", without a second slash.
std::string OpenDirectory::Join(std::string_view name) const {
  if (path.empty()) return std::string(name);
  std::string joined = path;
  if (joined.back() != '/') joined += '/';
  joined.append(name);
  return joined;
}

int OpenAt(const OpenDirectory& directory, const std::string& name, int flags, mode_t mode) {
  CallOperationHook("open", directory.Join(name));
  return Counted(
      [&] { return ::openat(directory.fd.get(), name.c_str(), flags | O_CLOEXEC, mode); });
}

int StatusAt(const OpenDirectory& directory, const std::string& name, struct stat& info) {
  return Counted(
      [&] { return ::fstatat(directory.fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW); });
}

// Unlike CheckStatus, this does not follow a link in the last place, because StatusAt does not.
int CheckStatusAt(const OpenDirectory& directory, const std::string& name, struct stat& info) {
  CallOperationHook("check", directory.Join(name));
  return StatusAt(directory, name, info);
}

int RenameAt(const OpenDirectory& directory, const std::string& from, const std::string& to) {
  return Counted(
      [&] { return ::renameat(directory.fd.get(), from.c_str(), directory.fd.get(), to.c_str()); });
}

int ExchangeQuietlyAt(const OpenDirectory& directory, const std::string& first,
                      const std::string& second) {
#ifdef RENAME_EXCHANGE
  return ::renameat2(directory.fd.get(), first.c_str(), directory.fd.get(), second.c_str(),
                     RENAME_EXCHANGE);
#else
  (void)directory, (void)first, (void)second;
  // The same error as from a kernel without renameat2, so callers have one case to handle.
  errno = ENOSYS;
  return -1;
#endif
}

int ExchangeAt(const OpenDirectory& directory, const std::string& first,
               const std::string& second) {
  return Counted([&] { return ExchangeQuietlyAt(directory, first, second); });
}

int UnlinkAt(const OpenDirectory& directory, const std::string& name) {
  CallOperationHook("unlink", directory.Join(name));
  return Counted([&] { return ::unlinkat(directory.fd.get(), name.c_str(), 0); });
}

int LinkAt(const OpenDirectory& fromDirectory, const std::string& fromName,
           const OpenDirectory& toDirectory, const std::string& toName) {
  return Counted([&] {
    return ::linkat(fromDirectory.fd.get(), fromName.c_str(), toDirectory.fd.get(), toName.c_str(),
                    0);
  });
}

int LinkToPath(const OpenDirectory& fromDirectory, const std::string& name, const std::string& to) {
  return Counted(
      [&] { return ::linkat(fromDirectory.fd.get(), name.c_str(), AT_FDCWD, to.c_str(), 0); });
}

int OpenDirectoryAt(const OpenDirectory* parent, const std::string& name, OpenDirectory& opened) {
  // Below a parent a link as the last part of the name is refused, so a walk cannot be led
  // elsewhere by it. Without a parent the name is a starting path, and links in it are followed.
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (parent != nullptr ? O_NOFOLLOW : 0);
  const std::string path = parent != nullptr ? parent->Join(name) : name;
  CallOperationHook("opendir", path);
  const int fd = Counted([&] {
    // Only the call gets "."; opened.path stays empty, so Join still gives bare names.
    return parent != nullptr ? ::openat(parent->fd.get(), name.c_str(), flags)
                             : ::open(name.empty() ? "." : name.c_str(), flags);
  });
  // `opened` is filled in only after success; a failure leaves it as it was.
  if (fd < 0) return errno;
  opened.fd = Descriptor(fd);
  opened.path = path;
  opened.opened = true;
  return 0;
}

int ReadLinkAt(const OpenDirectory& directory, const std::string& name, std::string& target) {
  char buffer[PATH_MAX];
  const ssize_t size = ::readlinkat(directory.fd.get(), name.c_str(), buffer, sizeof buffer);
  if (size < 0) return errno;
  // readlinkat neither ends the text with a null nor reports a cut, so a full buffer may hold only
  // part of the target. With a PATH_MAX of 4096, 4095 bytes are accepted and 4096 refused.
  if (static_cast<std::size_t>(size) >= sizeof buffer) return ENAMETOOLONG;
  target.assign(buffer, static_cast<std::size_t>(size));
  return 0;
}

int SyncOpenDirectory(const OpenDirectory& directory) {
  // Some file systems cannot flush a directory; the rename stands there.
  if (Sync(directory.fd.get()) != 0 && errno != EINVAL) return errno;
  return 0;
}

int CloseDescriptor(int fd) { return ::close(fd); }

int PathStatus(const std::string& path, struct stat& info) { return ::stat(path.c_str(), &info); }

int DescriptorStatus(int fd, struct stat& info) { return ::fstat(fd, &info); }

// A failed unlink still sets errno, so a caller cleaning up after an error must save that error
// first.
void RemoveQuietly(const std::string& path) { ::unlink(path.c_str()); }

void RemoveQuietlyAt(const OpenDirectory& directory, const std::string& name) {
  ::unlinkat(directory.fd.get(), name.c_str(), 0);
}

// lstat makes a dangling link count as an entry. Any failure, such as a directory that may not be
// searched, gives false.
bool EntryExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool IsDirectoryPath(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::uint64_t EntrySize(const std::string& path) {
  struct stat info {};
  // A dangling link falls back to its own size, the length of its target's text; a missing entry
  // gives 0.
  if (::stat(path.c_str(), &info) != 0 && ::lstat(path.c_str(), &info) != 0) return 0;
  // DOS gives a directory no size.
  if (S_ISDIR(info.st_mode)) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

// Every part of the path must exist, or there is no result. realpath allocates the text here, so
// it is copied and freed.
std::optional<std::string> RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string result = resolved;
  free(resolved);
  return result;
}

// A directory's time moves when entries are added, removed or renamed, not when a file in it is
// written.
std::optional<std::int64_t> DirectoryChangedAt(const std::string& directory) {
  struct stat info {};
  if (::stat(directory.empty() ? "." : directory.c_str(), &info) != 0) return std::nullopt;
  return Nanoseconds(info.st_mtim);
}

bool KeepsFineTimes(const std::string& path) {
#ifdef __linux__
  struct statfs info {};
  if (::statfs(path.empty() ? "." : path.c_str(), &info) != 0) return false;
  // f_type is signed on some systems; without the cast a value such as 0x9123683E could be widened
  // as a negative number and match no case.
  switch (static_cast<std::uint32_t>(info.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x794C7630:  // overlayfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
      return true;
    default:
      return false;
  }
#else
  (void)path;
  return false;
#endif
}

namespace {

// What decides the owner, group and bits of a file created in `directory`;
// false when the directory cannot be looked at.
bool LookAtCreation(const OpenDirectory& directory) {
  // The answers are kept in the OpenDirectory for its lifetime. creationKnown is set last, so a
  // failed fstat is tried again next time.
  if (directory.creationKnown) return true;
  struct stat info {};
  if (::fstat(directory.fd.get(), &info) != 0) return false;
  directory.setGroupId = (info.st_mode & S_ISGID) != 0;
  directory.group = info.st_gid;
#ifdef __linux__
  // A default ACL, not the creation mask, gives a new file its bits.
  directory.defaultAcl =
      ::fgetxattr(directory.fd.get(), "system.posix_acl_default", nullptr, 0) > 0;
#endif
  directory.processOwner = geteuid();
  directory.processGroup = getegid();
  // umask can only be read by setting it, so the old mask goes back at once; nothing that creates
  // a file may come between the two calls.
  const mode_t mask = umask(0);
  umask(mask);
  directory.creationMask = mask;
  directory.creationKnown = true;
  return true;
}

}  // namespace

Creation CreationFor(const OpenDirectory& directory, const struct stat* old) {
  Creation creation;
  if (old == nullptr || !LookAtCreation(directory)) return creation;
  // A new file takes the directory's group where it has the set-group-ID
  // bit, else the process's group or, on some file systems, the
  // directory's: only where every rule gives the old group is it sure.
  const bool groupAsOld = old->st_gid == directory.group &&
                          (directory.setGroupId || old->st_gid == directory.processGroup);
  creation.ownerAsOld = groupAsOld && old->st_uid == directory.processOwner;
  // The old bits are used from the start only when owner and group are sure to match; set-id and
  // sticky bits are left to TakeOverAttributes.
  if (creation.ownerAsOld) creation.mode = old->st_mode & 0777;
  if (!directory.defaultAcl) {
    // With mask 022, an old 0644 stays 0644 and TakeOverAttributes can skip its fchmod; an old
    // 0664 would be made 0644, so the fchmod is needed.
    creation.bitsAsMade = creation.mode & ~static_cast<mode_t>(directory.creationMask);
  }
  return creation;
}

// `creation` must come from CreationFor with the same `old`, and the file must have been made with
// creation.mode in that directory; otherwise the skipped calls would leave wrong attributes.
int TakeOverAttributes(int fd, const std::string&, const struct stat* old,
                       const Creation& creation) {
  if (old != nullptr) {
    // Owner first: a change of owner may clear the set-id bits. Without the
    // old owner the old bits stay as they are (the old owner then has what
    // "other" has); without the old group too, the group bits go, so that
    // no other group gets what the old one had.
    mode_t mode = old->st_mode & 07777;
    if (!creation.ownerAsOld && fchown(fd, old->st_uid, old->st_gid) != 0) {
      if (errno != EPERM && errno != EINVAL) return errno;
      // An owner of -1 means unchanged, so this tries for the group alone.
      if (fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
        if (errno != EPERM && errno != EINVAL) return errno;
        // An old mode of 02664 becomes 0604 here.
        mode &= ~static_cast<mode_t>(S_IRWXG | S_ISGID);
      }
    }
    if (creation.bitsAsMade == mode) return 0;
    if (fchmod(fd, mode) != 0 && errno != EPERM) return errno;
    return 0;
  }
  // With no old file, the new one gets what a plain create would give, 0644 under mask 022, even
  // if it was made with 0600.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0 && errno != EPERM) return errno;
  return 0;
}

int SyncDirectory(const std::string& directory) {
  Descriptor opened(Open(directory, O_RDONLY | O_DIRECTORY));
  if (!opened.IsOpen()) return errno;
  const int synced = Sync(opened.get());
  // Saved before Close, which may overwrite errno.
  const int error = errno;
  opened.Close();
  // Some file systems cannot flush a directory; the rename stands there.
  if (synced != 0 && error != EINVAL) return error;
  return 0;
}

std::optional<std::string> UnmappedDriveRoot(char) { return std::nullopt; }


// Adds to `names` without clearing it; names read before an error stay there.
int ReadNames(const std::string& directory, std::vector<std::string>& names) {
  Descriptor opened(Open(directory, O_RDONLY | O_DIRECTORY));
  if (!opened.IsOpen()) return errno;
  DIR* dir = fdopendir(opened.get());
  if (dir == nullptr) return errno;
  // Only after fdopendir succeeds does the stream own the descriptor; before that, `opened` still
  // has to close it.
  opened.Release();  // closedir closes it
  int error = 0;
  while (true) {
    // readdir gives null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const char* name = entry->d_name;
    // Skips just "." and ".."; names such as ".a" or "..." are kept.
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    names.emplace_back(name);
  }
  closedir(dir);
  return error;
}

struct DirectoryListing::State {
  DIR* dir = nullptr;
  std::string name;
};

// A failed open does not throw: IsOpen is then false, ChangedAt gives nothing and Next gives null.
DirectoryListing::DirectoryListing(const std::string& directory)
    : state_(std::make_unique<State>()) {
  state_->dir = opendir(directory.empty() ? "." : directory.c_str());
}

DirectoryListing::~DirectoryListing() {
  if (state_->dir != nullptr) closedir(state_->dir);
}

bool DirectoryListing::IsOpen() const { return state_->dir != nullptr; }

std::optional<std::int64_t> DirectoryListing::ChangedAt() const {
  struct stat info {};
  // Asks the open stream, not the path, so the answer is for the directory being listed even if it
  // has been renamed.
  if (state_->dir == nullptr || fstat(dirfd(state_->dir), &info) != 0) return std::nullopt;
  return Nanoseconds(info.st_mtim);
}

// The pointer is to state_->name, which the next call overwrites and the destructor frees, so a
// caller must copy what it keeps. Entries come in the system's order, unsorted.
const std::string* DirectoryListing::Next() {
  if (state_->dir == nullptr) return nullptr;
  while (const dirent* entry = readdir(state_->dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    state_->name = name;
    return &state_->name;
  }
  return nullptr;
}

}  // namespace vantrel::file_operations
