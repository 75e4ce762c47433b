// The ends of a run. Nothing in the program calls exit() or draws an end:
// every end other than the normal return of the driver throws ProgramEnd,
// which the program entry catches and draws in one place (app/program.cpp).
// Tests catch it in-process.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

enum class EndKind {
  kNormal,        // exit code 0 before the driver's own end (the setup dialogue)
  kFatal,         // FatalError: the error screen, exit code 1; `line` is the message
  kRuntimeError,  // the run-time error stop; `line` is the whole stderr line
  kMessage,       // a one-line message on standard error and an exit code (echo list)
};

struct ProgramEnd {
  EndKind kind;
  int exitCode;
  std::string line;
};

// DOS run-time error numbers.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskReadError = 100;
inline constexpr int kDiskWriteError = 101;

// Ends the run with "Runtime error N: <what> <fileName>" on standard error
// and exit code N. With a system error number the system's reason follows
// in brackets, worded as in the C locale: "... 00001.MES (No space left on
// device)". The name is always the DOS name of the file concerned.
[[noreturn]] void RuntimeErrorStop(int code, std::string_view what, std::string_view fileName,
                                   int errnoValue = 0);

// The same with a reason of the program's own in the brackets:
// "... GT.CNF (link points outside the host's drives)".
[[noreturn]] void RuntimeErrorStopBecause(int code, std::string_view what,
                                          std::string_view fileName, std::string_view reason);

// The C library's wording of a system error number in the C locale.
std::string SystemReason(int errnoValue);

// The run-time error number for an errno value, for a read (100) or a write
// (101) when no specific number applies.
int RuntimeErrorCodeFor(int errnoValue, bool writing);

// Standard output that could not be written (a full disk, a closed pipe):
// the console notes the first failed write or flush with the system's
// reason, and the run ends on it only where the message base is whole,
// between reports and at the end.
void NoteStandardOutputFault(int errnoValue);
void ClearStandardOutputFault();
// "Runtime error 101: cannot write standard output (reason)" once a fault
// has been noted.
std::optional<ProgramEnd> StandardOutputFailure();
void EndIfStandardOutputFailed();

// A line for standard error that a layer below has to say without ending
// the run ("MESSAGE.CTL cannot be locked here: ..."): kept here and written
// once at the top, before the closing lines, whatever the end.
void NoteForStandardError(std::string line);
std::vector<std::string> TakeStandardErrorNotes();

// Ends the run with a fatal condition: the error screen (drawn at the top,
// app/program.cpp) and exit code 1. The message counts by its first 255 bytes.
[[noreturn]] void FatalError(std::string_view message);

// The exit code of an end that asks to try again later, not to mend
// anything (EX_TEMPFAIL of the BSD conventions): another run holds the
// message base.
inline constexpr int kTryLaterExitCode = 75;

// Ends the run as FatalError does (the error screen, or "Error: ..." on
// standard error), but with exit code 75.
[[noreturn]] void FatalErrorTryLater(std::string_view message);

// Ends the run with one line on standard output and the given exit code.
[[noreturn]] void EndWithMessage(int exitCode, std::string_view line);

// Ends the run normally (exit code 0) from inside a step.
[[noreturn]] void EndNormally();

}  // namespace vantrel
