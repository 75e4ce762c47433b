// The counter of file operations and the test-only failure of one of them.
// The counted calls of the system are in file_operations_posix.cpp and
// file_operations_win32.cpp.
#include "platform/files/fault_injection.h"

#include "platform/files/file_operations.h"

namespace vantrel {

namespace {

std::int64_t operationCount = 0;
std::int64_t failingOperation = 0;
int failingErrno = EIO;

FileOperationHook& Hook() {
  static FileOperationHook hook;
  return hook;
}

}  // namespace

std::int64_t FileOperationCount() { return operationCount; }

void ResetFileOperationCount() { operationCount = 0; }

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

int InjectedErrno() { return failingErrno; }

void CallOperationHook(std::string_view operation, const std::string& path) {
  if (Hook()) Hook()(operation, path);
}

}  // namespace file_operations

}  // namespace vantrel
