// The system's side of the file operations on Windows. Files are opened in
// binary (there is no text mode here: every byte is the program's), shared
// for reading, writing and deleting as POSIX files are, and wrapped in a C
// runtime descriptor so that the shared code keeps one kind of handle. The
// replace is MoveFileExW with write-through, retried briefly while another
// program (a virus scanner, the host's reader) holds the old file.
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/files/file_operations.h"
#include "platform/files/reparse_points_win32.h"
#include "platform/process/windows_text_win32.h"

namespace vantrel::file_operations {

namespace {

using windows::ErrnoOf;
using windows::WideFromCp437;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int kReplaceAttempts = 20;
constexpr DWORD kReplacePauseMilliseconds = 50;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Sets errno from the last Windows error and gives -1.
int Failed() {
  errno = ErrnoOf(GetLastError());
  return -1;
}

// The injected failure of a counted call, as POSIX's Counted gives it.
bool Injected() {
  if (!CountOperation()) return false;
  errno = InjectedErrno();
  return true;
}

std::int64_t NanosecondsOf(const FILETIME& time) {
  // 100-nanosecond steps since 1601; the POSIX epoch is 1970.
  constexpr std::int64_t kEpochSteps = 116444736000000000;
  const std::int64_t steps =
      (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (steps - kEpochSteps) * 100;
}

// A time in whole seconds, and the nanoseconds above them (0 to 999999999).
struct SplitTime {
  time_t seconds;
  std::uint32_t nanoseconds;
};
SplitTime Split(std::int64_t nanoseconds) {
  constexpr std::int64_t kSecond = 1000000000;
  std::int64_t seconds = nanoseconds / kSecond;
  if (nanoseconds % kSecond < 0) --seconds;
  return {static_cast<time_t>(seconds),
          static_cast<std::uint32_t>(nanoseconds - seconds * kSecond)};
}

// The struct stat of an open file from its handle: a directory, or a file
// whose permission bits say read-only or not; the volume and the file's
// index stand for device and inode. What the fields have no room for, the
// whole index and the times below a second, goes where IdentityOf
// (file_operations.h) reads it back.
int StatusOfHandle(HANDLE handle, struct stat& info) {
  BY_HANDLE_FILE_INFORMATION data{};
  if (!GetFileInformationByHandle(handle, &data)) return Failed();
  info = {};
  const bool directory = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  const bool readOnly = data.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
  info.st_mode = static_cast<decltype(info.st_mode)>(
      directory ? (S_IFDIR | 0777) : (S_IFREG | (readOnly ? 0444 : 0666)));
  info.st_size = static_cast<decltype(info.st_size)>(
      (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  const SplitTime written = Split(NanosecondsOf(data.ftLastWriteTime));
  info.st_mtime = written.seconds;
  info.st_dev = static_cast<decltype(info.st_dev)>(data.dwVolumeSerialNumber);
  info.st_ino = static_cast<decltype(info.st_ino)>(data.nFileIndexLow);
  info.st_rdev = static_cast<decltype(info.st_rdev)>(data.nFileIndexLow);
  info.st_uid = static_cast<decltype(info.st_uid)>(data.nFileIndexHigh >> 16);
  info.st_gid = static_cast<decltype(info.st_gid)>(data.nFileIndexHigh & 0xFFFF);
  info.st_nlink = static_cast<decltype(info.st_nlink)>(data.nNumberOfLinks);
  // The change time, which no program can set back, stands in st_ctime for
  // the change test (where the file system keeps none, it stays 0).
  SplitTime changed{0, 0};
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    const FILETIME time{static_cast<DWORD>(basic.ChangeTime.LowPart),
                        static_cast<DWORD>(basic.ChangeTime.HighPart)};
    changed = Split(NanosecondsOf(time));
  }
  info.st_ctime = changed.seconds;
  info.st_atime =
      static_cast<time_t>((std::uint64_t{changed.nanoseconds} << 32) | written.nanoseconds);
  return 0;
}

// The same by path, through a handle that only reads attributes; without
// `follow` a link is looked at as itself, and is S_IFLNK.
int StatusOf(const std::string& path, struct stat& info, bool follow = true) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE handle = CreateFileW(WideFromCp437(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                    nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Failed();
  const int result = StatusOfHandle(handle, info);
  if (result == 0 && !follow && windows::IsLinkHandle(handle)) {
    info.st_mode = static_cast<decltype(info.st_mode)>(S_IFLNK | 0777);
  }
  CloseHandle(handle);
  return result;
}

// Why a file's open was refused: ELOOP for a link (never followed with
// O_NOFOLLOW, as a directory's link cannot be opened as a file), EISDIR
// for a directory, else the system's reason.
int RefusedOpen(const std::string& path, int flags) {
  const DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED) {
    struct stat info {};
    if (StatusOf(path, info, (flags & O_NOFOLLOW) == 0) == 0) {
      if (S_ISLNK(info.st_mode)) return ELOOP;
      if (S_ISDIR(info.st_mode)) return EISDIR;
    }
  }
  return ErrnoOf(error);
}

DWORD CreationOf(int flags) {
  if ((flags & O_CREAT) && (flags & O_EXCL)) return CREATE_NEW;
  if ((flags & O_CREAT) && (flags & O_TRUNC)) return CREATE_ALWAYS;
  if (flags & O_CREAT) return OPEN_ALWAYS;
  if (flags & O_TRUNC) return TRUNCATE_EXISTING;
  return OPEN_EXISTING;
}

bool IsReadOnly(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

}  // namespace

int Open(const std::string& path, int flags, mode_t) {
  CallOperationHook("open", path);
  if (Injected()) return -1;
  const int access = flags & (O_RDONLY | O_WRONLY | O_RDWR);
  DWORD desired = GENERIC_READ;
  if (access == O_WRONLY) desired = GENERIC_WRITE;
  if (access == O_RDWR) desired = GENERIC_READ | GENERIC_WRITE;
  // Append-only access: every write goes to the end, as O_APPEND does.
  if (flags & O_APPEND) desired = FILE_APPEND_DATA | SYNCHRONIZE;
  // A link is opened as itself, and refused, when it must not be followed.
  const bool noFollow = (flags & O_NOFOLLOW) != 0;
  const HANDLE handle =
      CreateFileW(WideFromCp437(path).c_str(), desired, kShareAll, nullptr, CreationOf(flags),
                  FILE_ATTRIBUTE_NORMAL | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // A directory refuses a file's open; POSIX says why.
    errno = RefusedOpen(path, flags);
    return -1;
  }
  if (noFollow && windows::IsLinkHandle(handle)) {
    CloseHandle(handle);
    errno = ELOOP;
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                 _O_BINARY | (access == O_RDONLY ? _O_RDONLY : 0));
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

ssize_t Read(int fd, void* buffer, std::size_t size) {
  if (Injected()) return -1;
  DWORD got = 0;
  const DWORD asked = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (!ReadFile(HandleOf(fd), buffer, asked, &got, nullptr)) {
    if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) return 0;
    return Failed();
  }
  return static_cast<ssize_t>(got);
}

ssize_t Write(int fd, const void* buffer, std::size_t size) {
  if (Injected()) return -1;
  DWORD written = 0;
  const DWORD asked = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (!WriteFile(HandleOf(fd), buffer, asked, &written, nullptr)) return Failed();
  return static_cast<ssize_t>(written);
}

// pread and pwrite leave the file's position alone; ReadFile and WriteFile
// at an offset move it, so it is put back.
template <typename Transfer>
ssize_t AtOffset(int fd, off_t offset, Transfer transfer) {
  if (Injected()) return -1;
  const HANDLE handle = HandleOf(fd);
  LARGE_INTEGER here{};
  if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &here, FILE_CURRENT)) return Failed();
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD done = 0;
  const bool ok = transfer(handle, &at, &done);
  const DWORD error = GetLastError();
  SetFilePointerEx(handle, here, nullptr, FILE_BEGIN);
  if (!ok) {
    if (error == ERROR_HANDLE_EOF) return 0;
    errno = ErrnoOf(error);
    return -1;
  }
  return static_cast<ssize_t>(done);
}

ssize_t ReadAt(int fd, void* buffer, std::size_t size, off_t offset) {
  const DWORD asked = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  return AtOffset(fd, offset, [&](HANDLE handle, OVERLAPPED* at, DWORD* done) {
    return ReadFile(handle, buffer, asked, done, at) != 0;
  });
}

ssize_t WriteAt(int fd, const void* buffer, std::size_t size, off_t offset) {
  const DWORD asked = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  return AtOffset(fd, offset, [&](HANDLE handle, OVERLAPPED* at, DWORD* done) {
    return WriteFile(handle, buffer, asked, done, at) != 0;
  });
}

int Status(int fd, struct stat& info) {
  if (Injected()) return -1;
  return DescriptorStatus(fd, info);
}

int Sync(int fd) {
  if (Injected()) return -1;
  return FlushFileBuffers(HandleOf(fd)) ? 0 : Failed();
}

int SyncData(int fd) { return Sync(fd); }

int SyncQuietly(int fd) { return FlushFileBuffers(HandleOf(fd)) ? 0 : Failed(); }

namespace {

// MoveFileEx over the old file, without the test's hook.
int MoveOver(const std::string& from, const std::string& to) {
  if (Injected()) return -1;
  const std::wstring source = WideFromCp437(from);
  const std::wstring target = WideFromCp437(to);
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return 0;
    }
    const DWORD error = GetLastError();
    // Another program that has the old file open without sharing its
    // deletion keeps it for a moment; a read-only file stays so.
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                      (error == ERROR_ACCESS_DENIED && !IsReadOnly(target));
    if (!held || attempt == kReplaceAttempts) {
      errno = ErrnoOf(error);
      return -1;
    }
    Sleep(kReplacePauseMilliseconds);
  }
}

}  // namespace

int Rename(const std::string& from, const std::string& to) {
  CallOperationHook("rename", to);
  return MoveOver(from, to);
}

int Unlink(const std::string& path) {
  CallOperationHook("unlink", path);
  if (Injected()) return -1;
  return DeleteFileW(WideFromCp437(path).c_str()) ? 0 : Failed();
}

int LinkStatus(const std::string& path, struct stat& info) {
  if (Injected()) return -1;
  return StatusOf(path, info, false);
}

int CheckStatus(const std::string& path, struct stat& info) {
  CallOperationHook("check", path);
  if (Injected()) return -1;
  return StatusOf(path, info);
}

int OpenNonBlocking(const std::string& path, int flags, mode_t mode) {
  return Open(path, flags, mode);  // no file waits when it is opened here
}

// Windows has no descriptor-relative calls: the names are joined to the
// directory's path, and its links are not followed (reparse points are
// opened as themselves where the program opens host files).
std::string OpenDirectory::Join(std::string_view name) const {
  if (path.empty()) return std::string(name);
  std::string joined = path;
  if (joined.back() != '/' && joined.back() != '\\') joined += '/';
  joined.append(name);
  return joined;
}

int OpenAt(const OpenDirectory& directory, const std::string& name, int flags, mode_t mode) {
  return Open(directory.Join(name), flags, mode);
}

int StatusAt(const OpenDirectory& directory, const std::string& name, struct stat& info) {
  return LinkStatus(directory.Join(name), info);
}

int CheckStatusAt(const OpenDirectory& directory, const std::string& name, struct stat& info) {
  const std::string path = directory.Join(name);
  CallOperationHook("check", path);
  if (Injected()) return -1;
  return StatusOf(path, info, false);
}

int RenameAt(const OpenDirectory& directory, const std::string& from, const std::string& to) {
  return MoveOver(directory.Join(from), directory.Join(to));
}

int ExchangeAt(const OpenDirectory&, const std::string&, const std::string&) {
  errno = ENOSYS;
  return -1;
}

int ExchangeQuietlyAt(const OpenDirectory&, const std::string&, const std::string&) {
  errno = ENOSYS;
  return -1;
}

int UnlinkAt(const OpenDirectory& directory, const std::string& name) {
  return Unlink(directory.Join(name));
}

int LinkAt(const OpenDirectory& fromDirectory, const std::string& fromName,
           const OpenDirectory& toDirectory, const std::string& toName) {
  return Link(fromDirectory.Join(fromName), toDirectory.Join(toName));
}

int LinkToPath(const OpenDirectory& fromDirectory, const std::string& name, const std::string& to) {
  return Link(fromDirectory.Join(name), to);
}

int OpenDirectoryAt(const OpenDirectory* parent, const std::string& name, OpenDirectory& opened) {
  const std::string path = parent != nullptr ? parent->Join(name) : name;
  if (Injected()) return errno;
  // Inside a parent a link is never followed, as on POSIX systems.
  struct stat info {};
  if (StatusOf(path.empty() ? "." : path, info, parent == nullptr) != 0) return errno;
  if (S_ISLNK(info.st_mode)) return ELOOP;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  opened.path = path;
  opened.opened = true;
  return 0;
}

// No link is followed below a drive's directory here: the walk takes one
// as leading out of the drives.
int ReadLinkAt(const OpenDirectory& directory, const std::string& name, std::string&) {
  struct stat info {};
  if (StatusOf(directory.Join(name), info, false) != 0) return errno;
  return S_ISLNK(info.st_mode) ? kLinkNeverFollowed : EINVAL;
}

int SyncOpenDirectory(const OpenDirectory&) { return 0; }

int CloseDescriptor(int fd) { return _close(fd); }

int PathStatus(const std::string& path, struct stat& info) { return StatusOf(path, info); }

int DescriptorStatus(int fd, struct stat& info) { return StatusOfHandle(HandleOf(fd), info); }

void RemoveQuietly(const std::string& path) { DeleteFileW(WideFromCp437(path).c_str()); }

void RemoveQuietlyAt(const OpenDirectory& directory, const std::string& name) {
  RemoveQuietly(directory.Join(name));
}

// Windows names ignore case; the entry must be there in exactly the written
// case, as on POSIX systems, so that a DOS name resolves to the name the
// directory holds.
bool EntryExists(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // No entry has wild cards in its name; FindFirstFile would take them as such.
  if (name.find_first_of("?*") != std::string::npos) return false;
  if (name.empty() || name == "." || name == ".." || (name.size() == 2 && name[1] == ':')) {
    return GetFileAttributesW(WideFromCp437(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  WIN32_FIND_DATAW data{};
  const HANDLE find = FindFirstFileExW(WideFromCp437(path).c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return windows::Cp437FromWide(data.cFileName) == name;
}

bool IsDirectoryPath(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideFromCp437(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::uint64_t EntrySize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(WideFromCp437(path).c_str(), GetFileExInfoStandard, &data)) return 0;
  // DOS gives a directory no size.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int CreateNew(const std::string& path, mode_t mode) {
  return Open(path, O_WRONLY | O_CREAT | O_EXCL, mode);
}

int CreateTemporary(const std::string& path) { return CreateNew(path, 0600); }

int Link(const std::string& from, const std::string& to) {
  if (Injected()) return -1;
  if (CreateHardLinkW(WideFromCp437(to).c_str(), WideFromCp437(from).c_str(), nullptr)) return 0;
  // The errors that say "no hard link here", for the caller to copy instead.
  switch (GetLastError()) {
    case ERROR_NOT_SAME_DEVICE:
      errno = EXDEV;
      break;
    case ERROR_TOO_MANY_LINKS:
      errno = EMLINK;
      break;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      errno = EOPNOTSUPP;
      break;
    default:
      return Failed();
  }
  return -1;
}

int MakeDirectory(const std::string& path) {
  if (Injected()) return -1;
  return CreateDirectoryW(WideFromCp437(path).c_str(), nullptr) ? 0 : Failed();
}

int RemoveDirectory(const std::string& path) {
  if (Injected()) return -1;
  return RemoveDirectoryW(WideFromCp437(path).c_str()) ? 0 : Failed();
}

std::optional<std::string> RealPath(const std::string& path) {
  const std::wstring wide = WideFromCp437(path);
  std::wstring full(MAX_PATH, L'\0');
  DWORD size =
      GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (size >= full.size()) {
    full.resize(size);
    size = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (size == 0 || size >= full.size()) {
    Failed();
    return std::nullopt;
  }
  full.resize(size);
  return windows::Cp437FromWide(full);
}

std::optional<std::int64_t> DirectoryChangedAt(const std::string& directory) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const std::string path = directory.empty() ? "." : directory;
  if (!GetFileAttributesExW(WideFromCp437(path).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  return NanosecondsOf(data.ftLastWriteTime);
}

bool KeepsFineTimes(const std::string&) { return false; }

Creation CreationFor(const OpenDirectory&, const struct stat*) { return Creation{}; }

int TakeOverAttributes(int fd, const std::string& targetPath, const struct stat*, const Creation&) {
  const DWORD old = GetFileAttributesW(WideFromCp437(targetPath).c_str());
  if (old == INVALID_FILE_ATTRIBUTES) return 0;  // a new file keeps those it was made with
  // Read-only stays with the old file: the replace then fails as writing
  // it would, and the temporary file can still be removed.
  constexpr DWORD kTaken = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FILE_BASIC_INFO info{};
  info.FileAttributes = (old & kTaken) != 0 ? (old & kTaken) : FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(HandleOf(fd), FileBasicInfo, &info, sizeof info)) {
    return ErrnoOf(GetLastError());
  }
  return 0;
}

int SyncDirectory(const std::string&) { return 0; }

std::optional<std::string> UnmappedDriveRoot(char upperLetter) {
  return std::string(1, upperLetter) + ":/";
}


int ReadNames(const std::string& directory, std::vector<std::string>& names) {
  CallOperationHook("open", directory);
  if (Injected()) return errno;
  const DWORD attributes = GetFileAttributesW(WideFromCp437(directory).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoOf(GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ENOTDIR;
  DirectoryListing listing(directory);
  if (!listing.IsOpen()) return ErrnoOf(GetLastError());
  while (const std::string* name = listing.Next()) names.push_back(*name);
  return 0;
}

struct DirectoryListing::State {
  std::string directory;
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data{};
  bool haveData = false;  // `data` holds an entry not yet given out
  std::string name;
};

DirectoryListing::DirectoryListing(const std::string& directory)
    : state_(std::make_unique<State>()) {
  state_->directory = directory;
  std::string pattern = directory;
  if (!pattern.empty() && pattern.back() != '/' && pattern.back() != '\\') pattern += '/';
  pattern += '*';
  state_->find = FindFirstFileExW(WideFromCp437(pattern).c_str(), FindExInfoBasic, &state_->data,
                                  FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  state_->haveData = state_->find != INVALID_HANDLE_VALUE;
}

DirectoryListing::~DirectoryListing() {
  if (state_->find != INVALID_HANDLE_VALUE) FindClose(state_->find);
}

bool DirectoryListing::IsOpen() const { return state_->find != INVALID_HANDLE_VALUE; }

std::optional<std::int64_t> DirectoryListing::ChangedAt() const {
  if (!IsOpen()) return std::nullopt;
  return DirectoryChangedAt(state_->directory);
}

const std::string* DirectoryListing::Next() {
  State& s = *state_;
  while (s.haveData) {
    std::optional<std::string> name = windows::Cp437FromWide(s.data.cFileName);
    s.haveData = FindNextFileW(s.find, &s.data) != 0;
    if (!name || *name == "." || *name == "..") continue;
    s.name = std::move(*name);
    return &s.name;
  }
  return nullptr;
}

}  // namespace vantrel::file_operations

namespace vantrel::windows {

bool IsLinkHandle(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  return IsLinkReparsePoint(tag.FileAttributes, tag.ReparseTag);
}

}  // namespace vantrel::windows
