// The one place where a run ends: every end of the driver, normal or not,
// comes here, the terminal is handed back sane, the closing lines are
// written, and the exit code goes back to main.
#include "app/program.h"

#include <exception>
#include <new>
#include <optional>
#include <ostream>

#include "app/command_line.h"
#include "app/driver.h"
#include "app/error_screen.h"
#include "app/run_log.h"
#include "platform/files/directory_walk.h"
#include "platform/process/interrupts.h"
#include "platform/process/program_end.h"
#include "platform/process/shown_text.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/screen/terminal_renderer.h"

namespace vantrel {

namespace {

// The DOS run-time error for a heap that has no room left.
constexpr int kHeapOverflow = 203;
constexpr const char kHeapOverflowLine[] = "Runtime error 203: heap overflow";

// An exception nobody expected: a fault of the program, not of the host.
// The exit code is the one the BSD conventions give an internal software
// error (EX_SOFTWARE).
constexpr int kInternalError = 70;

// The line that tells an end, as standard error shows it; "" for a normal
// end.
std::string EndLine(const ProgramEnd& end) {
  switch (end.kind) {
    case EndKind::kNormal:
      return "";
    case EndKind::kFatal:
      return "Error: " + end.line;
    case EndKind::kRuntimeError:
    case EndKind::kMessage:
      break;
  }
  return end.line;
}

void WriteEndLine(const std::string& line) {
  if (line.empty()) return;
  // The echo list's halt line too: on standard output it would land in a
  // dry run's text.
  StandardError() << ShownLine(line) << '\n';
}

// The exit code of an end whose last words went to standard output: the
// run-time error of standard output instead, with its line, when any of
// them could not be written.
int CheckedExitCode(int exitCode) {
  StandardOutput().flush();
  const std::optional<ProgramEnd> failed = StandardOutputFailure();
  if (!failed) return exitCode;
  StandardError() << failed->line << '\n' << std::flush;
  return failed->exitCode;
}

// The lines of a usage error, one for each unknown option or word, each
// shown readable.
void WriteUsageError(std::string_view lines) {
  for (std::size_t start = 0; start <= lines.size();) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string_view::npos) end = lines.size();
    StandardError() << ShownLine(lines.substr(start, end - start)) << '\n';
    start = end + 1;
  }
  StandardError() << std::flush;
}

// What the command line ends before any run: a usage error, --help or
// --version; nullopt for a run, setup, undo or check.
std::optional<int> EndBeforeRun(const CommandLine& commandLine) {
  switch (commandLine.action) {
    case CommandAction::kUsageError:
      WriteUsageError(commandLine.usageError);
      return kUsageErrorExitCode;
    case CommandAction::kHelp:
      StandardOutput() << UsageText();
      return CheckedExitCode(0);
    case CommandAction::kVersion:
      StandardOutput() << VersionLine() << '\n';
      return CheckedExitCode(0);
    case CommandAction::kRun:
    case CommandAction::kSetup:
    case CommandAction::kUndo:
    case CommandAction::kCheck:
      break;
  }
  return std::nullopt;
}

// The driver's run, every way it can end caught as a ProgramEnd; the
// closing lines of a run that ended normally (or went on past an error).
ProgramEnd RunCaught(const CommandLine& commandLine, bool onScreen, RunLog& log,
                     const std::string& argumentFault, ClosingLines& closing) {
  ProgramEnd end{EndKind::kNormal, 0, ""};
  try {
    // An argument the system could not give in code page 437 (Windows)
    // ends the run here, on the error screen.
    if (!argumentFault.empty()) FatalError(argumentFault);
    closing = RunVantrel(commandLine, RunSurroundings{onScreen, &log});
    end.exitCode = closing.exitCode;
    // A run that went on past an error ends on it, after its other lines.
    if (!closing.errorEnd.empty()) end = ProgramEnd{EndKind::kFatal, 1, closing.errorEnd};
  } catch (const ProgramEnd& thrown) {
    end = thrown;
  } catch (const std::bad_alloc&) {
    // No memory left is a run-time error end like any other, and the
    // terminal must still be handed back.
    end = ProgramEnd{EndKind::kRuntimeError, kHeapOverflow, kHeapOverflowLine};
  } catch (const std::exception& unexpected) {
    end = ProgramEnd{EndKind::kRuntimeError, kInternalError,
                     std::string("Internal error: ") + unexpected.what()};
  }
  return end;
}

// After the terminal is handed back: the end's line, the notes and the
// closing lines written, each shown readable; the exit code.
int WriteEnd(const ProgramEnd& end, const ClosingLines& closing, bool onScreen, RunLog& log) {
  const std::string endLine = EndLine(end);
  if (!endLine.empty()) log.WriteAtEnd(endLine);
  // On a terminal the error screen says a fatal end; otherwise its line
  // does, after the lines of a run that went on to its end.
  const bool lineShown = end.kind != EndKind::kFatal || !onScreen;
  const bool lineLast = !closing.errorEnd.empty();
  if (lineShown && !lineLast) WriteEndLine(endLine);
  // Every line is shown readable: the host's bytes in the reader's
  // character set, no control byte raw.
  for (const std::string& line : TakeStandardErrorNotes()) {
    StandardError() << ShownLine(line) << '\n';
  }
  for (const std::string& line : closing.error) StandardError() << ShownLine(line) << '\n';
  for (const std::string& line : closing.output) StandardOutput() << ShownLine(line) << '\n';
  // An end that is an error already keeps its own code and line.
  const bool errorEnd = end.kind == EndKind::kFatal || end.kind == EndKind::kRuntimeError;
  const int exitCode = errorEnd ? end.exitCode : CheckedExitCode(end.exitCode);
  StandardOutput().flush();
  if (lineShown && lineLast) WriteEndLine(endLine);
  StandardError().flush();
  return exitCode;
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments, TerminalRenderer* renderer,
               const std::string& argumentFault, bool terminalTooSmall) {
  // A closed pipe is a write that fails, and tells so.
  IgnoreBrokenPipes();
  ResetStandardOutput();
  TakeStandardErrorNotes();  // none of a run before (tests run many)
  // The command line is settled before anything is read or drawn.
  const CommandLine commandLine = ParseCommandLine(arguments);
  if (const std::optional<int> ended = EndBeforeRun(commandLine)) return *ended;
  // The output of a dry run and of --check is the text on standard output:
  // no screen at all.
  if (commandLine.dryRun || commandLine.action == CommandAction::kCheck) renderer = nullptr;
  // A run that would draw its status screen says why it draws none.
  const bool statusScreenRun = commandLine.action == CommandAction::kRun && !commandLine.dryRun;
  if (terminalTooSmall && statusScreenRun) StandardError() << kTerminalTooSmallLine << '\n';
  // A signal removes the temporary file of a replacement, terminal or not.
  InstallInterruptHandlers();
  if (renderer != nullptr) {
    renderer->Begin();
    SetScreenSink(renderer);
  }

  ClosingLines closing;
  RunLog log;
  // Each directory the run works in is opened once, and used by its
  // descriptor from then on.
  file_operations::DirectoriesOpenedOnce directories;
  const ProgramEnd end = RunCaught(commandLine, renderer != nullptr, log, argumentFault, closing);

  SetScreenSink(nullptr);
  if (end.kind == EndKind::kFatal) DrawErrorScreen(TheScreen(), end.line);
  if (renderer != nullptr) renderer->Finish(end.kind, TheScreen());
  RemoveInterruptHandlers();
  return WriteEnd(end, closing, renderer != nullptr, log);
}

}  // namespace vantrel
