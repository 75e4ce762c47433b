// A host message file read once, line by line, without ever holding a whole
// line: each line's first bytes (its head, all that any test on a line
// looks at) are handed out, and the line is then either copied whole to a
// writer, in blocks, or skipped. A line ends at a carriage return, and one
// line feed directly after it belongs to the line end; a line feed alone
// and Ctrl-Z are ordinary bytes, so a copy loses nothing. Copies end every
// line with CR LF. A regular file ends where its size at the open says,
// unless more bytes than that are found while reading.
//
// Failures end the run with the run-time error stop for the file's DOS name.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_identity.h"

namespace vantrel {

// Where copied lines go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

class LineStream {
 public:
  // nullopt when the file cannot be opened (as TextReader::TryOpen).
  static std::optional<LineStream> TryOpen(std::string_view dosName, std::size_t headCapacity);

  LineStream(LineStream&&) noexcept;
  LineStream& operator=(LineStream&&) noexcept;
  ~LineStream();

  // Moves to the next line (skipping what is left of the current one) and
  // gives its first `headCapacity` bytes; false at the end of the file. The
  // head is a view into the stream's own memory, valid until the next
  // NextLine or CopyLine: most heads are never copied.
  bool NextLine(std::string_view& head);
  // Writes the whole current line and CR LF to `to`; at most once a line.
  void CopyLine(ByteSink& to);
  // Where the current line begins in the file, counted in bytes from 0;
  // once NextLine has said it is at its end, the file's size.
  std::uint64_t LineOffset() const;

  // The host path the file's DOS name resolved to when it was opened.
  const std::string& hostPath() const;
  // The version of the file that is read (its status when opened).
  const FileIdentity& identity() const;
  // Its whole status when opened, where the entry of its name was opened
  // itself (no link followed at it).
  const std::optional<struct stat>& statusAsNamed() const;
  // The fingerprint (support/content_hash.h) of the bytes read so far: of
  // the whole file once NextLine has said it is at its end.
  std::uint64_t ReadHash() const;

 private:
  struct State;
  explicit LineStream(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vantrel
