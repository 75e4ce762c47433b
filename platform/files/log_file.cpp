// A file written only at its end (see log_file.h).
#include "platform/files/log_file.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/process/program_end.h"

namespace vantrel {

namespace ops = file_operations;

namespace {

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

// Readable by all, as a log usually is; the umask narrows it.
constexpr mode_t kNewFileMode = 0644;

}  // namespace

LogFile LogFile::Open(const std::string& hostPath) {
  ops::Descriptor file(
      ops::Open(hostPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kNewFileMode));
  if (!file.IsOpen()) {
    const int error = errno;
    RuntimeErrorStop(ops::OpenFailureCode(error, hostPath, true), "cannot open", hostPath, error);
  }
  return LogFile(hostPath, std::move(file));
}

void LogFile::Write(std::string_view bytes) {
  if (!ops::WriteAll(file_.get(), bytes.data(), bytes.size())) {
    const int error = errno;
    RuntimeErrorStop(RuntimeErrorCodeFor(error, true), "cannot write", hostPath_, error);
  }
}

}  // namespace vantrel
