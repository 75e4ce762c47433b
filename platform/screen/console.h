// Line-oriented console streams: standard output and error for the program's
// one-line messages, and the setup dialogue's prompts and answers. Tests
// replace the streams.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// Standard output notes its first failed write or flush
// (NoteStandardOutputFault); the stream then takes no more.
std::ostream& StandardOutput();
// Standard output as at the start of a run: no fault noted, writes taken.
void ResetStandardOutput();
std::ostream& StandardError();
std::istream& StandardInput();
// nullptr restores the process's own stream.
void SetConsoleStreamsForTesting(std::istream* input, std::ostream* output, std::ostream* error);

// Writes text to standard output at once (no line end added).
void ConsoleWrite(std::string_view text);
// Reads one typed line without its line end (LF, and a CR in front of it);
// a last line without a line end counts. nullopt when the input has ended.
std::optional<std::string> ConsoleReadLine();

}  // namespace vantrel
