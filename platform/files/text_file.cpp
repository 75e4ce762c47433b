// DOS text files: the buffered line reader in its two modes, the CR LF
// writer, copying from one to the other, the safe replacement of a file and
// file deletion.
#include "platform/files/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/files/file_operations.h"
#include "platform/process/interrupts.h"
#include "platform/process/program_end.h"
#include "support/content_hash.h"

namespace vantrel {

namespace ops = file_operations;

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCtrlZ = 26;

// The host path of a DOS name, or the run-time error stop for `what`.
std::string HostPathOrStop(std::string_view dosName, std::string_view what) {
  const ops::Resolved resolved = ops::Resolve(dosName);
  if (!resolved.hostPath) RuntimeErrorStop(resolved.failureCode, what, dosName);
  return *resolved.hostPath;
}

}  // namespace

// ---------------------------------------------------------------- reading

struct TextReader::State {
  State(std::string_view name, int openFd, ReadMode readMode, std::size_t lineCapacity)
      : dosName(name), fd(openFd), mode(readMode), capacity(lineCapacity) {}

  std::string dosName;
  int fd = -1;
  ReadMode mode = ReadMode::kOrdinary;
  std::size_t capacity = 255;
  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kBufferSize);
  std::size_t position = 0;
  std::size_t length = 0;
  bool noMoreBytes = false;  // the file's last byte is in the buffer
  bool stoppedAtCtrlZ = false;

  ~State() {
    if (fd >= 0) ::close(fd);
  }

  // Whether a byte is at `position`, reading the next block when needed.
  bool HasByte() {
    if (position < length) return true;
    if (noMoreBytes || fd < 0) return false;
    const ssize_t got = ops::Read(fd, buffer.get(), kBufferSize);
    if (got < 0) ops::StopFor(errno, false, "cannot read", dosName);
    position = 0;
    length = static_cast<std::size_t>(got);
    if (got == 0) noMoreBytes = true;
    return got > 0;
  }

  // The end of the line's bytes in the buffer from `position`: a CR, in
  // ordinary mode also an LF or a Ctrl-Z, or the end of the buffer.
  std::size_t LineStop() const {
    const char* start = buffer.get() + position;
    const std::size_t size = length - position;
    if (mode == ReadMode::kLossless) {
      const void* cr = std::memchr(start, '\r', size);
      return cr == nullptr ? length
                           : static_cast<std::size_t>(static_cast<const char*>(cr) - buffer.get());
    }
    for (std::size_t i = 0; i < size; ++i) {
      if (start[i] == '\r' || start[i] == '\n' || start[i] == kCtrlZ) return position + i;
    }
    return length;
  }
};

TextReader::TextReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
TextReader::TextReader(TextReader&&) noexcept = default;
TextReader& TextReader::operator=(TextReader&&) noexcept = default;
TextReader::~TextReader() = default;

TextReader TextReader::Open(std::string_view dosName, ReadMode mode, std::size_t capacity) {
  const int fd = ops::OpenForReading(dosName, false);
  return TextReader(std::make_unique<State>(dosName, fd, mode, capacity));
}

std::optional<TextReader> TextReader::TryOpen(std::string_view dosName, ReadMode mode,
                                              std::size_t capacity) {
  const int fd = ops::OpenForReading(dosName, true);
  if (fd < 0) return std::nullopt;
  return TextReader(std::make_unique<State>(dosName, fd, mode, capacity));
}

bool TextReader::AtEnd() {
  if (!state_) return true;
  State& s = *state_;
  if (s.stoppedAtCtrlZ || !s.HasByte()) return true;
  if (s.mode == ReadMode::kOrdinary && s.buffer[s.position] == kCtrlZ) {
    s.stoppedAtCtrlZ = true;
    return true;
  }
  return false;
}

std::string TextReader::ReadLine() {
  std::string line;
  ReadLine(line);
  return line;
}

void TextReader::ReadLine(std::string& line) {
  line.clear();
  if (AtEnd()) return;
  State& s = *state_;
  while (s.HasByte()) {
    const std::size_t stop = s.LineStop();
    const char* bytes = s.buffer.get() + s.position;
    std::size_t take = stop - s.position;
    if (s.mode == ReadMode::kOrdinary) {
      // The rest of a line longer than the capacity is skipped.
      take = std::min(take, s.capacity - std::min(s.capacity, line.size()));
    }
    line.append(bytes, take);
    s.position = stop;
    if (stop == s.length) continue;
    if (s.buffer[stop] == kCtrlZ) {
      s.stoppedAtCtrlZ = true;
      return;
    }
    // A CR, and an LF right after it; in ordinary mode an LF alone.
    if (s.buffer[s.position++] == '\n') return;
    if (s.HasByte() && s.buffer[s.position] == '\n') ++s.position;
    return;
  }
}

void TextReader::Close() {
  if (state_ && state_->fd >= 0) {
    ::close(state_->fd);
    state_->fd = -1;
    state_->position = state_->length = 0;
  }
}

// ---------------------------------------------------------------- writing

struct TextWriter::State {
  std::string dosName;
  int fd = -1;
  std::string pending;
  // For a replacing writer: the file to replace (a link's target), the old
  // file's status when there was one, and the temporary file that holds the
  // new content until Close() renames it over.
  bool replacing = false;
  std::string targetPath;
  bool oldExists = false;
  struct stat old {};
  std::string temporaryPath;
  ContentHash written;  // of every byte flushed so far

  ~State() {
    if (fd >= 0) ::close(fd);
    if (!temporaryPath.empty()) {
      ops::RemoveQuietly(temporaryPath);
      ClearInterruptTemporaryFile();
    }
  }

  void Flush() {
    if (pending.empty()) return;
    if (replacing) written.Add(pending);
    if (!ops::WriteAll(fd, pending.data(), pending.size())) {
      ops::StopFor(errno, true, "cannot write", dosName);
    }
    pending.clear();
  }

  // Gives the new file the old one's owner, group and permission bits (or,
  // for a new file, those of a file created here). The temporary file is
  // made 0600, so a step that may not be taken leaves it narrower, never
  // wider, than the old file.
  void TakeOverAttributes() {
    const int error = ops::TakeOverAttributes(fd, targetPath, oldExists ? &old : nullptr);
    if (error != 0) ops::StopFor(error, true, "cannot write", dosName);
  }

  void SyncDirectory() {
    const int error = ops::SyncDirectory(ops::ParentOf(targetPath));
    if (error != 0) ops::StopFor(error, true, "cannot write", dosName);
  }
};


TextWriter::TextWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
TextWriter::TextWriter(TextWriter&&) noexcept = default;
TextWriter& TextWriter::operator=(TextWriter&&) noexcept = default;
TextWriter::~TextWriter() = default;

TextWriter TextWriter::Create(std::string_view dosName) {
  const std::string hostPath = HostPathOrStop(dosName, "cannot create");
  struct stat info {};
  const int fd = ops::OpenWithoutWaiting(hostPath, O_WRONLY | O_CREAT | O_TRUNC, 0666, info,
                                         "cannot create", dosName);
  if (fd < 0) {
    const int error = errno;
    RuntimeErrorStop(ops::OpenFailureCode(error, hostPath, true), "cannot create", dosName, error);
  }
  auto state = std::make_unique<State>();
  state->dosName = dosName;
  state->fd = fd;
  return TextWriter(std::move(state));
}

TextWriter TextWriter::CreateReplacing(std::string_view dosName, std::string_view linkRoot,
                                       std::optional<std::string> resolvedPath) {
  const std::string hostPath =
      resolvedPath ? std::move(*resolvedPath) : HostPathOrStop(dosName, "cannot create");
  auto state = std::make_unique<State>();
  state->dosName = dosName;
  state->replacing = true;
  state->targetPath = hostPath;

  // What stands there now decides where the new file goes and what it may
  // be: a link's target is replaced in its own directory and the link kept;
  // a FIFO, a device or a socket is no file to replace.
  struct stat& old = state->old;
  if (ops::LinkStatus(hostPath, old) == 0) {
    if (S_ISLNK(old.st_mode)) {
      state->targetPath = ops::LinkTargetInside(hostPath, linkRoot, dosName);
      if (ops::PathStatus(state->targetPath, old) != 0) {
        ops::StopFor(errno, false, "cannot replace", dosName);
      }
    }
    if (!S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) {
      RuntimeErrorStop(kAccessDenied, "cannot replace", dosName);
    }
    state->oldExists = true;
  } else if (errno != ENOENT) {
    ops::StopFor(errno, false, "cannot replace", dosName);
  }

  // One fixed temporary name per file: a run killed while writing it leaves
  // it behind, and the next run that rewrites the file removes it first.
  // Whatever stands under that name (a leftover, or a link or a second name
  // of another file planted there) is removed, never opened, and the new
  // file must be created afresh.
  const std::string& target = state->targetPath;
  const std::string temporary =
      ops::ParentOf(target) + "/.vantrel-" + target.substr(target.find_last_of('/') + 1) + ".new";
  SetInterruptTemporaryFile(temporary);
  state->temporaryPath = temporary;
  // Creating with O_EXCL opens nothing that is there already; only when
  // something is (EEXIST) is it removed and the file created once more.
  int fd = ops::CreateTemporary(temporary);
  if (fd < 0 && errno == EEXIST) {
    if (ops::Unlink(temporary) != 0 && errno != ENOENT) {
      const int error = errno;
      RuntimeErrorStop(ops::OpenFailureCode(error, target, true), "cannot create", dosName, error);
    }
    fd = ops::CreateTemporary(temporary);
  }
  if (fd < 0) {
    const int error = errno;
    // Nothing of ours is there to remove.
    state->temporaryPath.clear();
    ClearInterruptTemporaryFile();
    RuntimeErrorStop(ops::OpenFailureCode(error, target, true), "cannot create", dosName, error);
  }
  state->fd = fd;
  return TextWriter(std::move(state));
}

void TextWriter::WriteLine(std::string_view line) {
  if (!state_ || state_->fd < 0) return;
  State& s = *state_;
  s.pending.append(line);
  s.pending.append("\r\n");
  if (s.pending.size() >= kBufferSize) s.Flush();
}

void TextWriter::WriteBytes(std::string_view bytes) {
  if (!state_ || state_->fd < 0) return;
  State& s = *state_;
  s.pending.append(bytes);
  if (s.pending.size() >= kBufferSize) s.Flush();
}

void TextWriter::Abandon() {
  if (!state_ || !state_->replacing) return Close();
  state_.reset();  // the state closes the file and removes the temporary one
}

const std::string& TextWriter::TargetPath() const { return state_->targetPath; }

std::uint64_t TextWriter::WrittenHash() const {
  ContentHash hash = state_->written;
  hash.Add(state_->pending);
  return hash.value();
}

void TextWriter::Prepare() {
  if (!state_ || state_->fd < 0) return;
  State& s = *state_;
  s.Flush();
  if (s.replacing) {
    // Attributes first, so that the flush carries them to disk with the
    // content before the rename makes the file the message.
    s.TakeOverAttributes();
    if (ops::Sync(s.fd) != 0) ops::StopFor(errno, true, "cannot write", s.dosName);
  }
  const int closed = ::close(s.fd);
  s.fd = -1;
  if (closed != 0) ops::StopFor(errno, true, "cannot write", s.dosName);
}

bool TextWriter::StillReplaces(const FileIdentity& read) {
  if (!state_ || !state_->replacing) return true;
  State& s = *state_;
  struct stat now {};
  if (ops::CheckStatus(s.targetPath, now) != 0) {
    if (errno == ENOENT) return false;
    ops::StopFor(errno, false, "cannot replace", s.dosName);
  }
  return ops::IdentityOf(now) == read;
}

void TextWriter::Close() {
  if (!state_) return;
  State& s = *state_;
  // Nothing left to do: closed, or an ordinary writer already prepared.
  if (s.fd < 0 && (!s.replacing || s.temporaryPath.empty())) return;
  Prepare();
  if (!s.replacing) return;
  if (ops::Rename(s.temporaryPath, s.targetPath) != 0) {
    const int error = errno;
    RuntimeErrorStop(RuntimeErrorCodeFor(error, true), "cannot replace", s.dosName, error);
  }
  s.temporaryPath.clear();
  ClearInterruptTemporaryFile();
  s.SyncDirectory();
}

// ---------------------------------------------------------------- deleting

void DeleteFile(std::string_view dosName) {
  const std::string hostPath = HostPathOrStop(dosName, "cannot delete");
  if (ops::Unlink(hostPath) != 0) {
    const int error = errno;
    const int code = error == ENOENT ? ops::OpenFailureCode(error, hostPath, false)
                                     : RuntimeErrorCodeFor(error, true);
    RuntimeErrorStop(code, "cannot delete", dosName, error);
  }
}

}  // namespace vantrel
