// DOS text files: the buffered line reader in its two modes.
#include "platform/files/text_file.h"

#include <errno.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/files/file_operations.h"
#include "platform/files/line_stream.h"

namespace vantrel {

namespace ops = file_operations;

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCtrlZ = 26;

}  // namespace

struct TextReader::State {
  State(std::string_view name, ops::Descriptor opened, ReadMode readMode, std::size_t lineCapacity)
      : dosName(name), file(std::move(opened)), mode(readMode), capacity(lineCapacity) {}

  std::string dosName;
  ops::Descriptor file;
  std::string hostPath;
  FileIdentity identity;
  ReadMode mode = ReadMode::kOrdinary;
  std::size_t capacity = 255;
  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kBufferSize);
  std::size_t position = 0;
  std::size_t length = 0;
  bool noMoreBytes = false;  // the file's last byte is in the buffer
  bool stoppedAtCtrlZ = false;

  // Whether a byte is at `position`, reading the next block when needed.
  bool HasByte() {
    if (position < length) return true;
    if (noMoreBytes || !file.IsOpen()) return false;
    const ssize_t got = ops::Read(file.get(), buffer.get(), kBufferSize);
    if (got < 0) ops::StopFor(errno, false, "cannot read", dosName);
    position = 0;
    length = static_cast<std::size_t>(got);
    if (got == 0) noMoreBytes = true;
    return got > 0;
  }

  // Hands the next line's bytes (without its line end) to `append` as they
  // lie in the buffer, a piece at a time: a line is never held whole.
  template <typename Append>
  void TakeLine(Append append) {
    std::size_t taken = 0;
    while (HasByte()) {
      const std::size_t stop = LineStop();
      std::size_t take = stop - position;
      if (mode == ReadMode::kOrdinary) {
        // The rest of a line longer than the capacity is skipped.
        take = std::min(take, capacity - std::min(capacity, taken));
      }
      if (take > 0) append(std::string_view(buffer.get() + position, take));
      taken += take;
      position = stop;
      if (stop == length) continue;
      if (buffer[stop] == kCtrlZ) {
        stoppedAtCtrlZ = true;
        return;
      }
      // A CR, and an LF right after it; in ordinary mode an LF alone.
      if (buffer[position++] == '\n') return;
      if (HasByte() && buffer[position] == '\n') ++position;
      return;
    }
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
    // All three stops lie below the blank: one comparison for most bytes.
    for (std::size_t i = 0; i < size; ++i) {
      const auto c = static_cast<unsigned char>(start[i]);
      if (c <= kCtrlZ && (c == '\r' || c == '\n' || c == kCtrlZ)) return position + i;
    }
    return length;
  }
};

TextReader::TextReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
TextReader::TextReader(TextReader&&) noexcept = default;
TextReader& TextReader::operator=(TextReader&&) noexcept = default;
TextReader::~TextReader() = default;

TextReader TextReader::Open(std::string_view dosName, ReadMode mode, std::size_t capacity) {
  std::string hostPath;
  struct stat status {};
  ops::Descriptor file = ops::OpenForReading(dosName, false, &hostPath, &status);
  auto state = std::make_unique<State>(dosName, std::move(file), mode, capacity);
  state->hostPath = std::move(hostPath);
  state->identity = ops::IdentityOf(status);
  return TextReader(std::move(state));
}

const std::string& TextReader::hostPath() const { return state_->hostPath; }

const FileIdentity& TextReader::identity() const { return state_->identity; }

std::optional<TextReader> TextReader::TryOpen(std::string_view dosName, ReadMode mode,
                                              std::size_t capacity) {
  ops::Descriptor file = ops::OpenForReading(dosName, true);
  if (!file.IsOpen()) return std::nullopt;
  return TextReader(std::make_unique<State>(dosName, std::move(file), mode, capacity));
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
  state_->TakeLine([&](std::string_view piece) { line.append(piece); });
}

void TextReader::CopyLines(ByteSink& to) {
  std::string block;
  block.reserve(kBufferSize + 2);
  const auto add = [&](std::string_view bytes) {
    block.append(bytes);
    if (block.size() < kBufferSize) return;
    to.Write(block);
    block.clear();
  };
  while (!AtEnd()) {
    state_->TakeLine(add);
    add("\r\n");
  }
  if (!block.empty()) to.Write(block);
}

void TextReader::Close() {
  if (state_ && state_->file.IsOpen()) {
    state_->file.Close();
    state_->position = state_->length = 0;
  }
}

}  // namespace vantrel
