// The file of 128-byte records (MESSAGE.CTL): read in order from blocks of
// many records, rewritten one record at a time in place (see record_file.h).
#include "platform/files/record_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/files/directory_walk.h"
#include "platform/files/file_operations.h"
#include "platform/process/program_end.h"

namespace vantrel {

namespace ops = file_operations;

namespace {

// 512 records a read.
constexpr std::size_t kBlockSize = 512 * kRecordSize;

}  // namespace

struct RecordFile::State {
  std::string dosName;
  // The directory and entry the file was opened by, held open: the name is
  // looked at again through that directory, never by a path; and when the
  // name was a link, the link's own entry, which must stay that link.
  ops::WalkedEntry openedBy;
  ops::WalkedEntry link;
  ops::Descriptor file;
  // The status of the open file (and of the link), whose device and inode
  // stay as they are.
  struct stat opened {};
  struct stat linkStatus {};
  std::uint64_t position = 0;  // bytes handed out by Read
  std::unique_ptr<std::uint8_t[]> block = std::make_unique<std::uint8_t[]>(kBlockSize);
  std::size_t start = 0;  // unread bytes of the block: [start, end)
  std::size_t end = 0;
  bool rewritten = false;  // since the last flush

  std::size_t Buffered() const { return end - start; }

  // Whether the entry `place` names is still the file `expected` describes;
  // false when it is gone.
  bool StillIs(const ops::WalkedEntry& place, const struct stat& expected) const {
    struct stat now {};
    if (ops::CheckStatusAt(*place.directory, place.name, now) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return false;
      ops::StopFor(errno, false, "cannot read", dosName);
    }
    const FileIdentity a = ops::IdentityOf(now), b = ops::IdentityOf(expected);
    return a.device == b.device && a.inode == b.inode;
  }

  // Reads on until a whole record is buffered or the file ends.
  void Fill() {
    if (start > 0) {
      std::memmove(block.get(), block.get() + start, Buffered());
      end -= start;
      start = 0;
    }
    while (end < kRecordSize) {
      const ssize_t n = ops::Read(file.get(), block.get() + end, kBlockSize - end);
      if (n < 0) ops::StopFor(errno, false, "cannot read", dosName);
      if (n == 0) return;
      end += static_cast<std::size_t>(n);
    }
  }
};

RecordFile::RecordFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
RecordFile::RecordFile(RecordFile&&) noexcept = default;
RecordFile& RecordFile::operator=(RecordFile&&) noexcept = default;
RecordFile::~RecordFile() = default;

std::optional<RecordFile> RecordFile::TryOpen(std::string_view dosName, RecordAccess access) {
  const ops::Resolved resolved = ops::Resolve(dosName);
  if (!resolved.hostPath) return std::nullopt;
  struct stat info {};
  const int flags = access == RecordAccess::kReadOnly ? O_RDONLY : O_RDWR;
  ops::WalkedEntry openedBy, link;
  ops::Descriptor file = ops::OpenWithoutWaiting(*resolved.hostPath, flags, 0, info, "cannot open",
                                                 dosName, &openedBy, nullptr, &link);
  if (!file.IsOpen()) {
    const int error = errno;
    // A file that is there but may not be opened as asked (no permission,
    // a read-only file system) is no missing file: the run must not go on
    // as if there were no messages.
    const bool refused = error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
    if (!refused && ops::IsCannotOpen(error)) return std::nullopt;
    RuntimeErrorStop(ops::OpenFailureCode(error, *resolved.hostPath, false), "cannot open",
                     dosName, error);
  }
  auto state = std::make_unique<State>();
  state->dosName = dosName;
  state->openedBy = std::move(openedBy);
  if (link.directory && ops::StatusAt(*link.directory, link.name, state->linkStatus) == 0) {
    state->link = std::move(link);
  }
  state->file = std::move(file);
  state->opened = info;
  return RecordFile(std::move(state));
}

std::uint64_t RecordFile::SizeInBytes() {
  struct stat info {};
  if (ops::Status(state_->file.get(), info) != 0) {
    ops::StopFor(errno, false, "cannot read", state_->dosName);
  }
  return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t RecordFile::Position() const { return state_->position; }

bool RecordFile::AtEnd() {
  // Bytes in hand lie before the end; only an empty block asks the file.
  if (state_->Buffered() > 0) return false;
  return state_->position >= SizeInBytes();
}

bool RecordFile::HasWholeRecord() {
  if (state_->Buffered() < kRecordSize) state_->Fill();
  return state_->Buffered() >= kRecordSize;
}

void RecordFile::Read(RecordBytes& record) {
  State& s = *state_;
  if (s.Buffered() < kRecordSize) s.Fill();
  const std::size_t got = std::min(s.Buffered(), kRecordSize);
  std::memcpy(record.data(), s.block.get() + s.start, got);
  s.start += got;
  s.position += got;
  // A record that is not all there is a read error.
  if (got < kRecordSize) RuntimeErrorStop(kDiskReadError, "cannot read", s.dosName);
}

bool RecordFile::ReadAt(std::uint64_t index, RecordBytes& record) {
  State& s = *state_;
  const auto offset = static_cast<off_t>(index * kRecordSize);
  std::size_t got = 0;
  while (got < kRecordSize) {
    const ssize_t n = ops::ReadAt(s.file.get(), record.data() + got, kRecordSize - got,
                                  offset + static_cast<off_t>(got));
    if (n < 0) ops::StopFor(errno, false, "cannot read", s.dosName);
    if (n == 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void RecordFile::Rewrite(std::uint64_t index, const std::function<void(RecordBytes&)>& change) {
  State& s = *state_;
  const auto offset = static_cast<off_t>(index * kRecordSize);
  RecordBytes record{};
  if (!ReadAt(index, record)) RuntimeErrorStop(kDiskReadError, "cannot read", s.dosName);
  change(record);
  std::size_t written = 0;
  while (written < kRecordSize) {
    const ssize_t n = ops::WriteAt(s.file.get(), record.data() + written, kRecordSize - written,
                                   offset + static_cast<off_t>(written));
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      ops::StopFor(errno, true, "cannot write", s.dosName);
    }
    written += static_cast<std::size_t>(n);
  }
  s.rewritten = true;
}

void RecordFile::Flush() {
  State& s = *state_;
  if (!s.rewritten) return;
  if (ops::SyncData(s.file.get()) != 0) ops::StopFor(errno, true, "cannot write", s.dosName);
  s.rewritten = false;
}

bool RecordFile::StillNamed() {
  State& s = *state_;
  if (s.link.directory && !s.StillIs(s.link, s.linkStatus)) return false;
  return s.StillIs(s.openedBy, s.opened);
}

std::intptr_t RecordFile::NativeHandle() const { return state_->file.get(); }

void RecordFile::Close() {
  if (state_) state_->file.Close();
}

}  // namespace vantrel
