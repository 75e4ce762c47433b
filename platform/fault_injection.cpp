// The counter of file operations and the test-only failure of one of them,
// with the counted POSIX calls that every file operation of the platform
// layer goes through.
#include "platform/fault_injection.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_operations.h"

namespace vantrel {

namespace {

// Wraps the POSIX file calls so that a test can watch them and make a chosen one fail. Calls such
// as Open and Rename first tell the hook, then Counted advances operationCount and either gives
// back the chosen errno or makes the system call. The counter, the chosen number and its errno are
// shared by every wrapper, so the number picks one operation by its place in the whole sequence.
std::int64_t operationCount = 0;
std::int64_t failingOperation = 0;
int failingErrno = EIO;

FileOperationHook& Hook() {
  static FileOperationHook hook;
  return hook;
}

// The hook is optional, so it is tested before the call.
void CallHook(std::string_view operation, const std::string& path) {
  if (Hook()) Hook()(operation, path);
}

}  // namespace

std::int64_t FileOperationCount() { return operationCount; }

void ResetFileOperationCount() { operationCount = 0; }

// The number is compared with the running count: with 5 operations already counted, n = 3 fails
// nothing until the count is reset, and then the third one.
void FailFileOperationForTesting(std::int64_t n, int errnoValue) {
  failingOperation = n;
  failingErrno = errnoValue;
}

void SetFileOperationHookForTesting(FileOperationHook hook) { Hook() = std::move(hook); }

namespace file_operations {

bool CountOperation() {
  ++operationCount;
  return failingOperation != 0 && operationCount == failingOperation;
}

namespace {

// Runs a counted call: the injected failure, else the call retried on EINTR.
template <typename Call>
auto Counted(Call call) -> decltype(call()) {
  // An injected failure returns before the system call, so nothing on disk changes. Counting
  // stands outside the loop, so a call interrupted twice still counts once.
  if (CountOperation()) {
    errno = failingErrno;
    return -1;
  }
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

}  // namespace

int Open(const std::string& path, int flags, mode_t mode) {
  CallHook("open", path);
  return Counted([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
}

ssize_t Read(int fd, void* buffer, std::size_t size) {
  return Counted([&] { return ::read(fd, buffer, size); });
}

ssize_t Write(int fd, const void* buffer, std::size_t size) {
  return Counted([&] { return ::write(fd, buffer, size); });
}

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

int SyncData(int fd) {
  return Counted([&] { return ::fdatasync(fd); });
}

int Rename(const std::string& from, const std::string& to) {
  // The hook gets the new name, not the old one.
  CallHook("rename", to);
  return Counted([&] { return ::rename(from.c_str(), to.c_str()); });
}

int Unlink(const std::string& path) {
  CallHook("unlink", path);
  return Counted([&] { return ::unlink(path.c_str()); });
}

int CheckStatus(const std::string& path, struct stat& info) {
  CallHook("check", path);
  return Counted([&] { return ::stat(path.c_str(), &info); });
}

int LinkStatus(const std::string& path, struct stat& info) {
  return Counted([&] { return ::lstat(path.c_str(), &info); });
}

int Lock(int fd, int operation) {
  return Counted([&] { return ::flock(fd, operation); });
}

int Link(const std::string& from, const std::string& to) {
  // AT_SYMLINK_FOLLOW links the file a symbolic link points to, not the link itself.
  return Counted(
      [&] { return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW); });
}

int MakeDirectory(const std::string& path) {
  // The process's umask takes its bits away from 0777.
  return Counted([&] { return ::mkdir(path.c_str(), 0777); });
}

int RemoveDirectory(const std::string& path) {
  return Counted([&] { return ::rmdir(path.c_str()); });
}

}  // namespace file_operations

}  // namespace vantrel
