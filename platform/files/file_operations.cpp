// Shared steps of the file services: resolving a DOS name for opening, the
// directory that holds a path, choosing the run-time error number of a
// failure, and writing in full.
#include "platform/files/file_operations.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/files/directory_walk.h"
#include "platform/files/dos_names.h"
#include "platform/process/program_end.h"

namespace vantrel::file_operations {

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = Write(fd, data, size);
    if (written < 0) return false;
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

namespace {

// Opens the entry a walk ended at, never following a link there; ELOOP
// when it is one.
Descriptor OpenWalked(const WalkedEntry& place, int flags, mode_t mode) {
  return Descriptor(
      OpenAt(*place.directory, place.name, flags | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, mode));
}

}  // namespace

Descriptor OpenWithoutWaiting(const std::string& hostPath, int flags, mode_t mode,
                              struct stat& info, std::string_view what, std::string_view dosName,
                              WalkedEntry* openedBy, bool* asNamed, WalkedEntry* link) {
  const std::vector<std::string> roots = MappedRoots();
  WalkedEntry place = WalkTo(hostPath, roots, false);
  Descriptor opened;
  if (place.ok()) opened = OpenWalked(place, flags, mode);
  if (asNamed != nullptr) *asNamed = opened.IsOpen();
  if (place.ok() && !opened.IsOpen() && errno == ELOOP) {
    // A link: followed only while it stays inside the drives.
    if (link != nullptr) *link = place;
    place = WalkTo(hostPath, roots, true);
    if (place.ok()) opened = OpenWalked(place, flags, mode);
  }
  if (place.outside) RuntimeErrorStopBecause(kAccessDenied, what, dosName, kOutsideDrives);
  if (place.error != 0) errno = place.error;
  // A socket, or a device without its driver, refuses the open itself.
  if (!opened.IsOpen() && errno == ENXIO) {
    RuntimeErrorStopBecause(kAccessDenied, what, dosName, kNotRegularFile);
  }
  if (!opened.IsOpen()) return opened;
  if (DescriptorStatus(opened.get(), info) != 0) StopFor(errno, false, what, dosName);
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    RuntimeErrorStopBecause(kAccessDenied, what, dosName, kNotRegularFile);
  }
  // What is left is a regular file or a directory, for which O_NONBLOCK
  // changes nothing: it may stay set, which saves two calls a file.
  if (openedBy != nullptr) *openedBy = std::move(place);
  return opened;
}

std::string ParentOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

bool ParentDirectoryExists(const std::string& hostPath) {
  return IsDirectoryPath(ParentOf(hostPath));
}

namespace {

Resolved ResolvedAs(std::optional<std::string> hostPath, std::string_view dosName) {
  Resolved resolved;
  resolved.hostPath = std::move(hostPath);
  if (!resolved.hostPath) {
    resolved.failureCode =
        dosName.find('\0') != std::string_view::npos ? kFileNotFound : kPathNotFound;
  }
  return resolved;
}

// Opens a DOS name for reading as it is written (`hostPath`), else, when
// nothing of that name is found, the entry it matches in another letter
// case: one call for a name in the case the host wrote it. `hostPath`
// receives the path opened.
Descriptor OpenAsFound(std::string_view dosName, std::string& hostPath, struct stat& info,
                       bool& asNamed) {
  Descriptor opened =
      OpenWithoutWaiting(hostPath, O_RDONLY, 0, info, "cannot open", dosName, nullptr, &asNamed);
  if (opened.IsOpen() || errno != ENOENT) return opened;
  // HostPath keeps the name as written where an entry of it is there (a
  // dangling link): then that ENOENT stands.
  const std::optional<std::string> matched = HostPath(dosName);
  if (!matched || *matched == hostPath) {
    errno = ENOENT;
    return opened;
  }
  hostPath = *matched;
  return OpenWithoutWaiting(hostPath, O_RDONLY, 0, info, "cannot open", dosName, nullptr, &asNamed);
}

}  // namespace

Resolved Resolve(std::string_view dosName) { return ResolvedAs(HostPath(dosName), dosName); }

int OpenFailureCode(int errnoValue, const std::string& hostPath, bool creating) {
  if (errnoValue == ENOENT) {
    // Creating fails with ENOENT only for a missing directory; opening
    // tells a missing file from a missing directory by the parent.
    if (creating || !ParentDirectoryExists(hostPath)) return kPathNotFound;
    return kFileNotFound;
  }
  return RuntimeErrorCodeFor(errnoValue, creating);
}

bool IsCannotOpen(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return true;
    default:
      return false;
  }
}

// Opens a DOS name for reading; none open when it cannot be opened and the
// caller only tries (a failure of the disk itself still stops the run).
Descriptor OpenForReading(std::string_view dosName, bool tryOnly, std::string* hostPath,
                          struct stat* status, bool* asNamed) {
  Resolved resolved = ResolvedAs(HostPathAsWritten(dosName), dosName);
  if (!resolved.hostPath) {
    if (tryOnly) return Descriptor();
    RuntimeErrorStop(resolved.failureCode, "cannot open", dosName);
  }
  struct stat info {};
  bool named = false;
  Descriptor opened = OpenAsFound(dosName, *resolved.hostPath, info, named);
  if (!opened.IsOpen()) {
    const int error = errno;
    if (tryOnly && IsCannotOpen(error)) return opened;
    RuntimeErrorStop(OpenFailureCode(error, *resolved.hostPath, false), "cannot open",
                     dosName, error);
  }
  if (S_ISDIR(info.st_mode)) {
    opened.Close();
    if (tryOnly) return opened;
    RuntimeErrorStop(kAccessDenied, "cannot open", dosName, EISDIR);
  }
  if (hostPath != nullptr) *hostPath = *resolved.hostPath;
  if (status != nullptr) *status = info;
  if (asNamed != nullptr) *asNamed = named;
  return opened;
}

namespace {

// Whether `path` lies inside the directory `directory` (both resolved).
bool IsInside(const std::string& path, const std::string& directory) {
  if (directory == "/") return path.size() > 1 && path[0] == '/';
  return path.size() > directory.size() + 1 && path.compare(0, directory.size(), directory) == 0 &&
         path[directory.size()] == '/';
}

// The resolved form of a host path, or the run-time error stop.
std::string RealPathOrStop(const std::string& path, std::string_view dosName) {
  const std::optional<std::string> resolved = RealPath(path);
  if (!resolved) StopFor(errno, false, "cannot replace", dosName);
  return *resolved;
}

}  // namespace

std::string LinkTargetInside(const std::string& linkPath, std::string_view linkRoot,
                             std::string_view dosName) {
  if (linkRoot.empty()) RuntimeErrorStop(kAccessDenied, "cannot replace", dosName);
  const std::string target = RealPathOrStop(linkPath, dosName);
  const Resolved root = Resolve(linkRoot);
  if (!root.hostPath) RuntimeErrorStop(root.failureCode, "cannot replace", dosName);
  if (!IsInside(target, RealPathOrStop(*root.hostPath, dosName))) {
    RuntimeErrorStop(kAccessDenied, "cannot replace", dosName);
  }
  return target;
}

void StopFor(int errnoValue, bool writing, std::string_view what, std::string_view dosName) {
  RuntimeErrorStop(RuntimeErrorCodeFor(errnoValue, writing), what, dosName, errnoValue);
}

}  // namespace vantrel::file_operations
