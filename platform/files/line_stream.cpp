// The block-wise line stream over a message file (see line_stream.h).
#include "platform/files/line_stream.h"

#include <errno.h>

#include <cstring>
#include <utility>

#include "platform/files/file_operations.h"
#include "support/content_hash.h"

namespace vantrel {

namespace ops = file_operations;

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

struct LineStream::State {
  State(std::string_view name, ops::Descriptor opened, std::size_t capacity)
      : dosName(name), file(std::move(opened)), headCapacity(capacity) {}

  std::string dosName;
  std::string hostPath;
  FileIdentity identity;
  std::optional<struct stat> statusAsNamed;
  ops::Descriptor file;
  std::size_t headCapacity;
  // Left unset: a read fills it before it is looked at, and a report's file
  // is opened once for every report.
  std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(kBlockSize);
  std::size_t position = 0;
  std::size_t length = 0;
  std::uint64_t blockOffset = 0;  // of the block's first byte in the file
  std::uint64_t lineOffset = 0;   // of the current line's first byte
  // The size of a regular file when opened: once that much is read the
  // file is taken as ended, without one more read to find no bytes. One
  // that grew after the open is found changed by its identity; bytes found
  // beyond it while reading are read to the real end.
  std::optional<std::uint64_t> sizeAtOpen;
  bool endOfFile = false;
  // The current line: its head is handed out; `inLine` while the bytes
  // after the head (up to its CR) are still unread.
  std::string head;
  std::string_view current;  // the head handed out
  bool headInBlock = false;  // `current` is a view into the block
  bool inLine = false;
  bool copied = false;
  ContentHash read;  // of every block read

  bool HasByte() {
    if (position < length) return true;
    if (endOfFile) return false;
    if (sizeAtOpen == blockOffset + length) {
      blockOffset += length;
      position = length = 0;
      endOfFile = true;
      return false;
    }
    const ssize_t got = ops::Read(file.get(), block.get(), kBlockSize);
    if (got < 0) ops::StopFor(errno, false, "cannot read", dosName);
    blockOffset += length;
    position = 0;
    length = static_cast<std::size_t>(got);
    endOfFile = got == 0;
    read.Add(std::string_view(block.get(), length));
    return got > 0;
  }

  // Where the current line's bytes in the block stop: its CR, or the end of
  // the block.
  std::size_t LineStop() const {
    const void* cr = std::memchr(block.get() + position, '\r', length - position);
    return cr == nullptr ? length
                         : static_cast<std::size_t>(static_cast<const char*>(cr) - block.get());
  }

  // The head of the line at the position: a view into the block when the
  // block holds all of it and reading on needs no new block, else gathered
  // in `head`. Valid until the stream moves on.
  std::string_view ReadHead() {
    inLine = true;
    if (HasByte()) {
      const std::size_t stop = LineStop();
      const std::size_t take = std::min(stop - position, headCapacity);
      const bool endsInside = position + take < stop;  // the head is shorter than the line
      if (stop + 1 < length || (take == headCapacity && endsInside)) {
        const std::string_view inBlock(block.get() + position, take);
        position += take;
        if (!endsInside) EndLine();
        headInBlock = true;
        return inBlock;
      }
    }
    headInBlock = false;
    GatherHead();
    return head;
  }

  // The head of a line that crosses the end of the block.
  void GatherHead() {
    head.clear();
    while (head.size() < headCapacity && HasByte()) {
      const std::size_t stop = LineStop();
      const std::size_t take = std::min(stop - position, headCapacity - head.size());
      head.append(block.get() + position, take);
      position += take;
      if (position == stop && stop < length) {
        EndLine();
        return;
      }
    }
  }

  // Passes the rest of the line to `to` (or drops it) and its line end.
  void FinishLine(ByteSink* to) {
    while (inLine && HasByte()) {
      const std::size_t stop = LineStop();
      if (to != nullptr && stop > position) {
        to->Write(std::string_view(block.get() + position, stop - position));
      }
      position = stop;
      if (stop < length) EndLine();
    }
    inLine = false;
  }

  // Whether the current line is all in the block, read to its end, and
  // ended there by CR LF: then it is copied as it stands, in one piece.
  bool WholeWithCrLfInBlock() const {
    if (!headInBlock || inLine) return false;
    const char* end = current.data() + current.size();
    return end + 2 == block.get() + position && end[0] == '\r' && end[1] == '\n';
  }

  // The CR at the position, and one LF directly after it.
  void EndLine() {
    ++position;
    if (HasByte() && block[position] == '\n') ++position;
    inLine = false;
  }
};

LineStream::LineStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
LineStream::LineStream(LineStream&&) noexcept = default;
LineStream& LineStream::operator=(LineStream&&) noexcept = default;
LineStream::~LineStream() = default;

std::optional<LineStream> LineStream::TryOpen(std::string_view dosName,
                                              std::size_t headCapacity) {
  std::string hostPath;
  struct stat status {};
  bool asNamed = false;
  ops::Descriptor file = ops::OpenForReading(dosName, true, &hostPath, &status, &asNamed);
  if (!file.IsOpen()) return std::nullopt;
  auto state = std::make_unique<State>(dosName, std::move(file), headCapacity);
  state->hostPath = std::move(hostPath);
  state->identity = ops::IdentityOf(status);
  if (asNamed) state->statusAsNamed = status;
  // Where the status cannot hold every size (Windows' 32 bits), the file
  // is read to its end.
  if (sizeof(status.st_size) >= sizeof(std::uint64_t) && S_ISREG(status.st_mode)) {
    state->sizeAtOpen = static_cast<std::uint64_t>(status.st_size);
  }
  return LineStream(std::move(state));
}

bool LineStream::NextLine(std::string_view& head) {
  State& s = *state_;
  s.FinishLine(nullptr);
  const bool more = s.HasByte();
  s.lineOffset = s.blockOffset + s.position;
  if (!more) return false;
  s.copied = false;
  head = s.ReadHead();
  s.current = head;
  return true;
}

const std::string& LineStream::hostPath() const { return state_->hostPath; }

const FileIdentity& LineStream::identity() const { return state_->identity; }

const std::optional<struct stat>& LineStream::statusAsNamed() const {
  return state_->statusAsNamed;
}

std::uint64_t LineStream::ReadHash() const { return state_->read.value(); }

std::uint64_t LineStream::LineOffset() const { return state_->lineOffset; }

void LineStream::CopyLine(ByteSink& to) {
  State& s = *state_;
  if (s.copied) return;
  s.copied = true;
  if (s.WholeWithCrLfInBlock()) {
    to.Write(std::string_view(s.current.data(), s.current.size() + 2));
    return;
  }
  // The head first: it may lie in the block that reading on replaces.
  to.Write(s.current);
  s.FinishLine(&to);
  to.Write("\r\n");
}

}  // namespace vantrel
