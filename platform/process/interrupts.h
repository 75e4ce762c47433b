// The ends of a run by SIGINT, SIGTERM or SIGHUP, with or without a
// terminal: the terminal is handed back first, then every replacement under
// way is settled (its temporary file removed, one swapped in but not yet
// checked swapped back first), then a line on standard error tells
// how far the work got ("Interrupted: 3 reports rewritten before the stop"),
// then the signal ends the program as it would have without us. A signal
// that was ignored when the handlers went in (nohup) stays ignored.
//
// Everything a handler does is prepared in advance here, since a handler may
// only call async-signal-safe functions.
#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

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

// The replacements under way (platform/files/replacement_file.h), for a
// handler to settle: up to kReplacementsUnderWay at once (a batch of
// reports), each known by the descriptor of the directory that holds it,
// the names in it of the file and of its temporary file, and its stage. The
// table is fixed, so a handler reads it without allocating; POSIX systems
// work relative to the descriptor (unlinkat, renameat2), Windows on the
// joined path.
inline constexpr int kReplacementsUnderWay = 64;
enum class ReplacementStage {
  // The new version under the temporary name: a handler removes it.
  kWritten,
  // Swapped in, not yet checked: a handler swaps it back, then removes the
  // temporary name (which holds the new version again).
  kSwapped,
  // In place (checked, or renamed): the temporary name holds the old
  // version, kept in the run's folder too, or nothing; a handler removes
  // it. A report whose replacement counts is told from here on.
  kInPlace,
};
// The slot of a replacement whose temporary file was just created, at
// kWritten (noted with the interrupts held, so that no signal comes between
// the create and this); -1 when the table is full or a name does not fit it
// (a handler then leaves that file, for the next run to move aside).
int NoteReplacementUnderWay(int directoryFd, const std::string& directoryPath,
                            const std::string& name, const std::string& temporaryName);
// A step of the replacement, made with the interrupts held together with
// the step itself and its count (CountInterruptWorkDone), so that a
// handler sees all of them or none. A slot of -1 is passed over.
void SetReplacementStage(int slot, ReplacementStage stage);
// The replacement needs nothing of a handler any more.
void ForgetReplacement(int slot);

// While one of these lives on the run's thread, a handled signal waits
// (POSIX: the handler only notes it, and it is handled as the last hold
// ends; Windows: the console handler waits), so that a handler never sees
// a step half made. Costs no system call.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// While one of these lives, the handled signals are blocked for the
// calling thread (POSIX), and a thread started meanwhile keeps them
// blocked: so threads of the run's own never run a handler. Nothing on
// Windows, whose console handler has a thread of its own.
class InterruptsBlocked {
 public:
  InterruptsBlocked();
  ~InterruptsBlocked();
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

 private:
#ifndef _WIN32
  sigset_t before_;
#endif
};

// The count of reports a handler tells, "Interrupted: N reports `done`
// before the stop" ("1 report"), `done` a literal such as "rewritten" or
// "undone": told from StartInterruptCount (at 0) until the last
// RemoveInterruptHandlers; without it (a dry run, setup) nothing is told.
void StartInterruptCount(const char* done);
// One report more, at once.
void CountInterruptWorkDone();

// The line a handler writes, made in `out` without allocating (a signal
// handler may not): "Interrupted: N reports `done` before the stop", no
// line end; its length, at most `capacity`.
std::size_t InterruptedLine(unsigned long count, const char* done, char* out, std::size_t capacity);

}  // namespace vantrel
