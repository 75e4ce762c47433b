// The platform layer's own file operations: the calls of the system that the
// fault-injection counter sees (platform/files/fault_injection.h), the other small
// calls of the system that the file services need, and the shared steps of
// opening a DOS name and ending with the run-time error stop. Internal to
// platform/files; the rest of the program uses the services beside it
// (text_file.h, replacement_file.h, record_file.h, dos_names.h, ...).
//
// The system's side is file_operations_posix.cpp or, on Windows,
// file_operations_win32.cpp. Both take POSIX flags and give errno values,
// descriptors (on Windows a descriptor wraps the system's handle) and
// struct stat; paths are bytes with "/" between components, on Windows names
// in code page 437 that are converted to UTF-16 at the call.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
// On Windows a symbolic link or a junction (platform/files/
// reparse_points_win32.h) is S_IFLNK to the looks that do not follow one
// (LinkStatus, StatusAt, CheckStatusAt), and an open with O_NOFOLLOW
// refuses one with ELOOP, as on POSIX systems; the system knows neither, so
// both are the program's own. The flags that keep an open from waiting ask
// nothing there.
#ifndef S_IFLNK
#define S_IFLNK 0xA000
#endif
#define S_ISLNK(mode) (((mode)&S_IFMT) == S_IFLNK)
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0x01000000
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#endif

#include "platform/files/file_identity.h"

namespace vantrel::file_operations {

// Closes a descriptor (not counted): 0, or -1 with errno set.
int CloseDescriptor(int fd);

// The one owner of an open descriptor: closed when the owner goes, or by
// Close, which tells whether the close succeeded (for a file written, the
// last word on whether its bytes were taken). -1 is no descriptor.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = other.Release();
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }

  bool IsOpen() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Hands the descriptor over to the caller, who closes it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // 0, or -1 with errno set; 0 when nothing is open.
  int Close() { return fd_ < 0 ? 0 : CloseDescriptor(Release()); }

 private:
  int fd_ = -1;
};

// A directory the program works in, opened once: every open, status,
// rename, link and delete in it is made relative to its descriptor, so a
// directory swapped for a link after it was opened changes nothing. `path`
// is the host path it was found by, for messages and for the names the
// signal handler removes; Windows has no descriptor-relative calls and
// joins the names to it (`fd` stays none there).
struct OpenDirectory {
  Descriptor fd;
  std::string path;
  bool opened = false;
  // POSIX: the directory's group and set-group-ID bit, whether it has a
  // default ACL, and the process's ids and creation mask, which decide what
  // a file created in it gets; looked up at the first replace in it.
  mutable bool creationKnown = false;
  mutable bool setGroupId = false;
  mutable bool defaultAcl = false;
  mutable std::uint32_t group = 0, processOwner = 0, processGroup = 0, creationMask = 0;

  // The host path of an entry in it.
  std::string Join(std::string_view name) const;
};

// True when the operation being counted now is the one a test asked to
// fail; every call below asks once. The errno value of that failure, and the
// test's hook on opens, renames and deletes (platform/files/fault_injection.h).
bool CountOperation();
int InjectedErrno();
void CallOperationHook(std::string_view operation, const std::string& path);

// Runs a counted call of the system: the injected failure, else the call,
// retried on EINTR.
template <typename Call>
auto Counted(Call call) -> decltype(call()) {
  if (CountOperation()) {
    errno = InjectedErrno();
    return -1;
  }
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// The calls of the system, each counted once; a failing one returns -1 with
// the errno the test chose. EINTR is retried inside.
int Open(const std::string& path, int flags, mode_t mode = 0);
ssize_t Read(int fd, void* buffer, std::size_t size);
ssize_t Write(int fd, const void* buffer, std::size_t size);
ssize_t ReadAt(int fd, void* buffer, std::size_t size, off_t offset);         // pread
ssize_t WriteAt(int fd, const void* buffer, std::size_t size, off_t offset);  // pwrite
int Status(int fd, struct stat& info);  // fstat
int Sync(int fd);      // fsync
int SyncData(int fd);  // fdatasync
int Rename(const std::string& from, const std::string& to);
int Unlink(const std::string& path);
int Lock(int fd, int operation);  // flock
// link() of what `from` names, a symbolic link followed.
int Link(const std::string& from, const std::string& to);
int MakeDirectory(const std::string& path);
int RemoveDirectory(const std::string& path);
int LinkStatus(const std::string& path, struct stat& info);  // lstat
// stat of a file about to be replaced, to see whether it changed since it
// was read; the hook sees it as "check".
int CheckStatus(const std::string& path, struct stat& info);
// Open that never waits: with O_NONBLOCK and O_NOCTTY on POSIX systems.
int OpenNonBlocking(const std::string& path, int flags, mode_t mode);
// Creates the temporary file of a safe replace for writing, readable by the
// owner only until it takes over the old file's attributes: it must be new
// (O_EXCL), and a symbolic link at that name is never followed.
int CreateTemporary(const std::string& path);
// The same for any new file, with the given permission bits.
int CreateNew(const std::string& path, mode_t mode);

// The same calls relative to an open directory: openat (a link in the
// last place is followed only without O_NOFOLLOW, which the callers give),
// fstatat of the entry itself (a link is not followed), renameat, unlinkat
// and linkat of the entry itself. ExchangeAt swaps two entries of the
// directory at once (renameat2 with RENAME_EXCHANGE); where the system or
// the file system offers no exchange it fails with ENOSYS or EINVAL.
// CheckStatusAt is StatusAt as the hook sees it: "check". The hook of
// RenameAt and ExchangeAt is their caller's (the safe replace calls it
// before it holds the signals for the step).
int OpenAt(const OpenDirectory& directory, const std::string& name, int flags, mode_t mode = 0);
int StatusAt(const OpenDirectory& directory, const std::string& name, struct stat& info);
int CheckStatusAt(const OpenDirectory& directory, const std::string& name, struct stat& info);
int RenameAt(const OpenDirectory& directory, const std::string& from, const std::string& to);
int ExchangeAt(const OpenDirectory& directory, const std::string& first, const std::string& second);
int UnlinkAt(const OpenDirectory& directory, const std::string& name);
int LinkAt(const OpenDirectory& fromDirectory, const std::string& fromName,
           const OpenDirectory& toDirectory, const std::string& toName);
// linkat of the entry `name` of `fromDirectory` (a link not followed) to
// the host path `to`.
int LinkToPath(const OpenDirectory& fromDirectory, const std::string& name, const std::string& to);
// Opens the directory `name` inside `parent` (nullptr: `name` is a host
// path, a link followed) into `opened`; inside a parent a link is never
// followed (ELOOP or ENOTDIR). 0, or the errno value.
int OpenDirectoryAt(const OpenDirectory* parent, const std::string& name, OpenDirectory& opened);
// The target of the link `name` in `directory`: 0, or the errno value
// (EINVAL when the entry is no link; kLinkNeverFollowed for a link that is
// never followed, as on Windows every one: the walk takes it as leading out
// of the drives).
inline constexpr int kLinkNeverFollowed = EXDEV;
int ReadLinkAt(const OpenDirectory& directory, const std::string& name, std::string& target);
// Flushes an open directory to disk after a rename in it: 0, or an errno
// value (a file system that cannot flush a directory counts as done).
int SyncOpenDirectory(const OpenDirectory& directory);

// Not counted: the calls that only look, or clean up.
int PathStatus(const std::string& path, struct stat& info);  // stat
int DescriptorStatus(int fd, struct stat& info);             // fstat
// Removes a file, for cleaning up; errors are ignored.
void RemoveQuietly(const std::string& path);
void RemoveQuietlyAt(const OpenDirectory& directory, const std::string& name);
// fsync uncounted (SyncTogether counts for it): 0, or -1 with errno set.
int SyncQuietly(int fd);
// ExchangeAt for cleaning up: 0, or -1 with errno set.
int ExchangeQuietlyAt(const OpenDirectory& directory, const std::string& first,
                      const std::string& second);
// Whether an entry of that name exists (a dangling symbolic link counts).
bool EntryExists(const std::string& path);
bool IsDirectoryPath(const std::string& path);
// The size of a file as DOS gives it: 0 for a directory or a missing entry.
std::uint64_t EntrySize(const std::string& path);
// The resolved path of a symbolic link's final target (realpath).
std::optional<std::string> RealPath(const std::string& path);
// When a directory last changed, in nanoseconds of the system clock.
std::optional<std::int64_t> DirectoryChangedAt(const std::string& directory);
// Whether the file system holding `path` keeps a change's time to the
// nanosecond (as ext4, xfs, btrfs, tmpfs, overlayfs, f2fs and zfs do), so
// that a change a while after a look always gives another time; false where
// times may be as coarse as FAT's 2 s, or the kind is not known (Windows).
bool KeepsFineTimes(const std::string& path);

// How the temporary file of a replace in `directory` is created. POSIX
// makes it with the old file's permission bits when the file as created is
// sure to have the old file's owner and group (the directory's group and
// set-group-ID bit and the process's ids say so, whatever the file system's
// rule for a new file's group), else readable by the owner only, as a new
// file (`old` nullptr) always is; `bitsAsMade` are its bits once made (the
// creation mask applied), when known.
struct Creation {
  mode_t mode = 0600;
  bool ownerAsOld = false;
  std::optional<mode_t> bitsAsMade;
};
Creation CreationFor(const OpenDirectory& directory, const struct stat* old);

// Gives the open file `fd`, made as `creation` says, the attributes of the
// old file (POSIX: owner, group and permission bits where allowed, each
// set only when the file does not have it already; Windows: the attribute
// bits), or with nullptr those of a file created here. 0, or an errno value.
int TakeOverAttributes(int fd, const std::string& targetPath, const struct stat* old,
                       const Creation& creation);
// Flushes a directory to disk after a rename in it: 0, or an errno value.
// Windows has no such flush: MoveFileEx's write-through stands for it.
int SyncDirectory(const std::string& directory);

// The directory that an unmapped DOS drive letter names: the real drive on
// Windows ("C:/"), nullopt on POSIX systems, which have none.
std::optional<std::string> UnmappedDriveRoot(char upperLetter);

// Every name in a directory, in the order the system lists them, without
// "." and "..": 0, or the errno value of a failure (ENOENT or ENOTDIR for a
// directory that is not there). Its open is counted.
int ReadNames(const std::string& directory, std::vector<std::string>& names);

// The names in a directory in the order the system lists them, without "."
// and ".."; "" is the current directory. On Windows a name that code page
// 437 cannot spell is skipped: no DOS name could open it.
class DirectoryListing {
 public:
  explicit DirectoryListing(const std::string& directory);
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;
  ~DirectoryListing();

  bool IsOpen() const;
  // When the listed directory last changed (see DirectoryChangedAt).
  std::optional<std::int64_t> ChangedAt() const;
  // The next name, or nullptr at the end; valid until the next call.
  const std::string* Next();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The reasons in brackets of the refusals below.
inline constexpr std::string_view kOutsideDrives = "link points outside the host's drives";
inline constexpr std::string_view kNotRegularFile = "not a regular file";

// Opens `hostPath` like Open, but without waiting: a FIFO would otherwise
// wait for its other end for ever. The file is reached from inside the
// mapped drives (platform/files/directory_walk.h): a link that leads out of
// them ends with run-time error 5 "(link points outside the host's
// drives)". What the name turns out to be is then looked at: a FIFO, a
// device or a socket ends with run-time error 5 "(not a regular file)" at
// once (under `what` and the DOS name); a regular file or a directory is
// handed back with its status in `info` (O_NONBLOCK, which changes nothing
// for those, stays set).
// None open, with errno set, when the open itself fails. `place`, when
// given, receives the directory and entry name the file was opened by (a
// link's target), for later looks at that name through the same directory;
// `asNamed` whether the entry of that name was opened itself, no link
// followed at it; and `link`, when the name was a link followed, the
// directory and name of the link itself.
struct WalkedEntry;
Descriptor OpenWithoutWaiting(const std::string& hostPath, int flags, mode_t mode,
                              struct stat& info, std::string_view what, std::string_view dosName,
                              WalkedEntry* place = nullptr, bool* asNamed = nullptr,
                              WalkedEntry* link = nullptr);

// The identity of the file a status describes.
inline FileIdentity IdentityOf(const struct stat& status) {
#ifdef _WIN32
  // Windows' struct stat has room for neither the whole file index nor the
  // times below a second: file_operations_win32.cpp fills it from the
  // file's handle and keeps the index in st_rdev (its low half) and st_uid
  // and st_gid (its high half), and the nanoseconds of the last-write and
  // change times in st_atime's low and high halves.
  const auto fractions = static_cast<std::uint64_t>(status.st_atime);
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.inode = (std::uint64_t{static_cast<std::uint16_t>(status.st_uid)} << 48) |
                   (std::uint64_t{static_cast<std::uint16_t>(status.st_gid)} << 32) |
                   static_cast<std::uint32_t>(status.st_rdev);
  identity.size = static_cast<std::uint32_t>(status.st_size);
  identity.modifiedSeconds = static_cast<std::int64_t>(status.st_mtime);
  identity.modifiedNanoseconds = static_cast<std::int64_t>(fractions & 0xFFFFFFFF);
  identity.changedSeconds = static_cast<std::int64_t>(status.st_ctime);
  identity.changedNanoseconds = static_cast<std::int64_t>(fractions >> 32);
  return identity;
#else
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino),
                      static_cast<std::uint64_t>(status.st_size),
                      static_cast<std::int64_t>(status.st_mtim.tv_sec),
                      static_cast<std::int64_t>(status.st_mtim.tv_nsec),
                      static_cast<std::int64_t>(status.st_ctim.tv_sec),
                      static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
#endif
}

// Writes every byte or returns false with errno set.
bool WriteAll(int fd, const char* data, std::size_t size);

// The directory that would hold `hostPath`: "." for a bare name, "/" for
// an entry of the root.
std::string ParentOf(const std::string& hostPath);
// Whether the directory that would hold `hostPath` exists.
bool ParentDirectoryExists(const std::string& hostPath);

// A DOS name resolved for opening, or the run-time error number for a name
// that names no file (2 for a NUL byte, 3 for an empty drive letter).
struct Resolved {
  std::optional<std::string> hostPath;
  int failureCode = 0;
};
Resolved Resolve(std::string_view dosName);

// The run-time error number for a failed open or create of `hostPath`:
// a missing file is 2, a missing directory on the way 3.
int OpenFailureCode(int errnoValue, const std::string& hostPath, bool creating);

// Whether a failed open means "the file cannot be opened" (a TryOpen gives
// nullopt) rather than a failure of the disk or the system (the run-time
// error stop even there). A name too long or a loop of links is no missing
// file: it stops the run with its reason.
bool IsCannotOpen(int errnoValue);

// Opens a DOS name for reading. A file that cannot be opened (missing, a
// directory, no access) gives none open when `tryOnly`, else the run-time error
// stop; a failure of the disk or the system stops the run either way.
// `hostPath`, when given, receives the path the name resolved to, `status`
// the status of the file opened and `asNamed` whether that is the entry of
// that name itself (no link followed at it).
Descriptor OpenForReading(std::string_view dosName, bool tryOnly, std::string* hostPath = nullptr,
                          struct stat* status = nullptr, bool* asNamed = nullptr);

// The resolved host path of a symbolic link's final target, when it lies
// inside the directory that the DOS name `linkRoot` names; otherwise (or
// without a `linkRoot`) the run-time error stop, code 5, for `dosName`.
std::string LinkTargetInside(const std::string& linkPath, std::string_view linkRoot,
                             std::string_view dosName);

// Ends with the run-time error stop for errno, in the caller's kind.
[[noreturn]] void StopFor(int errnoValue, bool writing, std::string_view what,
                          std::string_view dosName);

}  // namespace vantrel::file_operations
