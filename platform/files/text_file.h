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
//               files, as the host writes them).
// Writing a file is the safe replace of platform/files/replacement_file.h.
//
// Failures that the program does not test itself end the run with the
// run-time error stop (platform/process/program_end.h).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_identity.h"

namespace vantrel {

enum class ReadMode { kOrdinary, kLossless };

class ByteSink;  // platform/files/line_stream.h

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
  // Every line left, each ended by CR LF, in blocks of about 64 KiB: what
  // ReadLine gives, without holding a whole line or the whole file.
  void CopyLines(ByteSink& to);
  void Close();

  // The host path the name resolved to, and the version of the file that
  // is read (its status when opened).
  const std::string& hostPath() const;
  const FileIdentity& identity() const;

 private:
  struct State;
  explicit TextReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vantrel
