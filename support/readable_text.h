// Lines for people: what the bytes of a line become on a terminal, on
// standard output or error, in the log. The host's bytes are code page 437;
// shown as they are they would garble a UTF-8 terminal, and a control byte
// from a host file could steer the terminal. The host's files themselves are
// never converted: only what is written for reading.
//
// Bytes 32 to 126 stay. Bytes 128 to 255 become their code page 437
// characters in UTF-8 where the reader's character set is UTF-8, stay as they
// are where it is code page 437, and elsewhere stay too except 128 to 159
// (control codes there), which show as `\xNN` like every byte below 32 and
// 127. A report's text keeps its TAB and LF.
//
// The program's own callers use platform/process/shown_text.h, which knows
// the locale; these take it as an argument.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

enum class ReaderCharset {
  kUtf8,
  kCodePage437,  // a DOS console: the host's bytes read right as they are
  kOther,        // ASCII or an 8-bit set: 128 to 159 are control codes
};

// One line (no line end of its own), every control byte shown as `\xNN`.
std::string ReadableLine(std::string_view line, ReaderCharset charset);
// A report's text as a dry run shows it: lines ended by LF, TAB kept.
std::string ReadableReportText(std::string_view text, ReaderCharset charset);

}  // namespace vantrel
