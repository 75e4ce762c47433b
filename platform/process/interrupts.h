// The ends of a run by SIGINT, SIGTERM or SIGHUP, with or without a
// terminal: the terminal is handed back first, then the temporary file of a
// replacement being written is removed, then a line on standard error tells
// how far the work got ("Interrupted: 3 reports rewritten before the stop"),
// then the signal ends the program as it would have without us. A signal
// that was ignored when the handlers went in (nohup) stays ignored.
//
// Everything a handler does is prepared in advance here, since a handler may
// only call async-signal-safe functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

// A closed pipe on standard output is a failed write (EPIPE) that the run
// reports, not a signal that kills it midway: SIGPIPE is ignored from here
// on (POSIX; Windows has no such signal).
void IgnoreBrokenPipes();

// The handlers are in while at least one Install is not yet matched by a
// Remove; the last Remove puts back what was there before.
void InstallInterruptHandlers();
void RemoveInterruptHandlers();

// What a handler writes to `fd` to hand the terminal back, in two versions:
// before and after the alternate screen was entered, and what puts the
// console's modes back after it (Windows only; may be null). Clear: no
// terminal.
void SetInterruptTerminalRestore(int fd, std::string_view normal, std::string_view alternate,
                                 void (*restoreConsole)() = nullptr);
void SetInterruptTerminalInAlternate(bool inAlternate);
void ClearInterruptTerminalRestore();

// The host path of the temporary file being written, for a handler to
// remove; cleared once it is renamed away or removed.
void SetInterruptTemporaryFile(const std::string& hostPath);
void ClearInterruptTemporaryFile();

// The count of reports a handler tells, "Interrupted: N reports `done`
// before the stop" ("1 report"), `done` a literal such as "rewritten" or
// "undone": told from StartInterruptCount (at 0) until the last
// RemoveInterruptHandlers; without it (a dry run, setup) nothing is told.
void StartInterruptCount(const char* done);
// One report more, at once.
void CountInterruptWorkDone();
// One report more once the replacement under way is renamed into place: a
// report counts from its rename on. The replacement calls
// NoteInterruptRenameMade right after its rename; a replacement that ends
// without one (ClearInterruptTemporaryFile first) counts nothing.
void CountInterruptWorkOnRename();
void NoteInterruptRenameMade();
// The new version swapped straight back out (it replaced a file the host had
// changed): the report that rename counted no longer counts.
void NoteInterruptRenameTakenBack();

// The line a handler writes, made in `out` without allocating (a signal
// handler may not): "Interrupted: N reports `done` before the stop", no
// line end; its length, at most `capacity`.
std::size_t InterruptedLine(unsigned long count, const char* done, char* out, std::size_t capacity);

}  // namespace vantrel
