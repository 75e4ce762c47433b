// The file of 128-byte records (MESSAGE.CTL): reads and writes whole
// records at a position the file keeps, each write flushed to disk.
#include "platform/record_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_operations.h"
#include "platform/program_end.h"

namespace vantrel {

namespace ops = file_operations;

struct RecordFile::State {
  std::string dosName;
  int fd = -1;
  std::uint64_t position = 0;

  ~State() {
    if (fd >= 0) ::close(fd);
  }
};

RecordFile::RecordFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
RecordFile::RecordFile(RecordFile&&) noexcept = default;
RecordFile& RecordFile::operator=(RecordFile&&) noexcept = default;
RecordFile::~RecordFile() = default;

std::optional<RecordFile> RecordFile::TryOpen(std::string_view dosName) {
  const ops::Resolved resolved = ops::Resolve(dosName);
  if (!resolved.hostPath) return std::nullopt;
  struct stat info {};
  const int fd =
      ops::OpenWithoutWaiting(*resolved.hostPath, O_RDWR, 0, info, "cannot open", dosName);
  if (fd < 0) {
    const int error = errno;
    // A file that is there but may not be written (no permission, a
    // read-only file system) is no missing file: the run must not go on as
    // if there were no messages.
    const bool refused = error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
    if (!refused && ops::IsCannotOpen(error)) return std::nullopt;
    RuntimeErrorStop(ops::OpenFailureCode(error, *resolved.hostPath, false), "cannot open",
                     dosName, error);
  }
  auto state = std::make_unique<State>();
  state->dosName = dosName;
  state->fd = fd;
  return RecordFile(std::move(state));
}

std::uint64_t RecordFile::SizeInBytes() {
  struct stat info {};
  if (fstat(state_->fd, &info) != 0) ops::StopFor(errno, false, "cannot read", state_->dosName);
  return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t RecordFile::Position() const { return state_->position; }

bool RecordFile::AtEnd() { return state_->position >= SizeInBytes(); }

void RecordFile::Read(RecordBytes& record) {
  State& s = *state_;
  std::size_t got = 0;
  while (got < kRecordSize) {
    const ssize_t n = ops::Read(s.fd, record.data() + got, kRecordSize - got);
    if (n < 0) ops::StopFor(errno, false, "cannot read", s.dosName);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  s.position += got;
  // A record that is not all there is a read error.
  if (got < kRecordSize) RuntimeErrorStop(kDiskReadError, "cannot read", s.dosName);
}

void RecordFile::Write(const RecordBytes& record) {
  State& s = *state_;
  if (!ops::WriteAll(s.fd, reinterpret_cast<const char*>(record.data()), kRecordSize)) {
    ops::StopFor(errno, true, "cannot write", s.dosName);
  }
  s.position += kRecordSize;
  if (ops::SyncData(s.fd) != 0) ops::StopFor(errno, true, "cannot write", s.dosName);
}

void RecordFile::MoveBackOneRecord() {
  State& s = *state_;
  if (s.position < kRecordSize) {
    RuntimeErrorStop(kDiskReadError, "cannot position in", s.dosName);
  }
  const std::uint64_t target = s.position - kRecordSize;
  if (ops::Seek(s.fd, static_cast<off_t>(target), SEEK_SET) < 0) {
    ops::StopFor(errno, false, "cannot position in", s.dosName);
  }
  s.position = target;
}

std::intptr_t RecordFile::NativeHandle() const { return state_->fd; }

void RecordFile::Close() {
  if (state_ && state_->fd >= 0) {
    ::close(state_->fd);
    state_->fd = -1;
  }
}

}  // namespace vantrel
