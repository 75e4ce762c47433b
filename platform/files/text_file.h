// DOS text files.
//
// Reading: a line ends at a carriage return, and one line feed directly
// after it belongs to the line end. Two modes:
//   kOrdinary - a line feed alone ends a line too, so that files saved by a
//               Unix editor read the same; a Ctrl-Z (26) ends the file; a
//               line keeps its first `capacity` bytes and the rest of it is
//               skipped (configuration files, the echo list, the routing
//               file, VANTREL.TXT);
//   kLossless - a line feed alone is part of the line, a line is read whole
//               whatever its length and Ctrl-Z is an ordinary byte (message
//               files, the host's own, and the work files made from them).
// Writing: every line is followed by CR LF.
//
// Failures that the program does not test itself end the run with the
// run-time error stop (platform/process/program_end.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_identity.h"

namespace vantrel {

enum class ReadMode { kOrdinary, kLossless };

class TextReader {
 public:
  // Opens for reading or ends with the run-time error stop.
  static TextReader Open(std::string_view dosName, ReadMode mode, std::size_t capacity = 255);
  // Opens for reading; nullopt when the file cannot be opened (missing,
  // a directory, no access). A failure of the disk itself (an I/O error,
  // too many open files) still ends with the run-time error stop, and so
  // does a FIFO, a device or a socket (code 5, at once: nothing waits).
  static std::optional<TextReader> TryOpen(std::string_view dosName, ReadMode mode,
                                           std::size_t capacity = 255);

  TextReader(TextReader&&) noexcept;
  TextReader& operator=(TextReader&&) noexcept;
  ~TextReader();

  // True when no byte is left (ordinary mode: or the next byte is Ctrl-Z).
  bool AtEnd();
  // Reads the next line without its line end; "" at the end of the file.
  std::string ReadLine();
  void ReadLine(std::string& line);
  void Close();

 private:
  struct State;
  explicit TextReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

class TextWriter {
 public:
  // Creates the file (an existing one is emptied) or ends with the
  // run-time error stop.
  static TextWriter Create(std::string_view dosName);
  // Writes a new version of an existing (or new) file safely: the lines go to
  // a temporary file in the same directory, created afresh (whatever stands
  // under its name is removed first, never opened); Close() flushes it to
  // disk, gives it the old file's permission bits (and owner and group where
  // allowed; never wider bits), renames it over the old file and flushes the
  // directory. Until Close() returns, the old file is whole; a signal that
  // ends the run removes the temporary file.
  //
  // A symbolic link is replaced through: its target gets the new version in
  // its own directory and the link stays, when the target lies inside the
  // directory `linkRoot` (a DOS name); a link pointing elsewhere, or any link
  // without a `linkRoot`, ends with run-time error 5. So do a FIFO, a device
  // and a socket; a failing look at the old file is the run-time error stop.
  // `hostPath` saves resolving the name again when the caller has just
  // opened the same file by it.
  static TextWriter CreateReplacing(std::string_view dosName, std::string_view linkRoot = {},
                                    std::optional<std::string> hostPath = std::nullopt);

  TextWriter(TextWriter&&) noexcept;
  TextWriter& operator=(TextWriter&&) noexcept;
  ~TextWriter();  // an unclosed replacing writer removes its temporary file

  void WriteLine(std::string_view line);
  // Bytes as they are (no line end added).
  void WriteBytes(std::string_view bytes);
  // Closes a replacing writer without replacing anything: its temporary
  // file is removed and the old file stays. For other writers, Close().
  void Abandon();
  // For a replacing writer, every step of Close() before the rename: the new
  // file complete on disk, with its attributes, but not yet in place.
  void Prepare();
  // For a replacing writer: whether the file it replaces is still the
  // version `read` (nobody has changed it since it was read). A failing
  // look is the run-time error stop; a file gone is a change.
  bool StillReplaces(const FileIdentity& read);
  void Close();

  // A replacing writer's file to replace (a link's target), and the
  // fingerprint (support/content_hash.h) of every byte written so far.
  const std::string& TargetPath() const;
  std::uint64_t WrittenHash() const;

 private:
  struct State;
  explicit TextWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};


// Deletes a file or ends with the run-time error stop.
void DeleteFile(std::string_view dosName);

}  // namespace vantrel
