// The system's side of the terminal renderer (terminal_io_posix.cpp,
// terminal_io_win32.cpp): whether standard output is a terminal to draw on
// and how big it is,
// writing to it, pausing, and on Windows readying the console for ANSI
// sequences in UTF-8 and putting it back. Internal to platform/.
#pragma once

#include <cstddef>
#include <optional>

namespace vantrel::terminal_io {

// The window of a terminal: 0 x 0 when it does not tell its size.
struct TerminalWindow {
  int columns = 0;
  int rows = 0;
};

// Standard output is a terminal that takes ANSI sequences, and its window:
// POSIX, a tty with a TERM other than "dumb"; Windows, a console that does
// virtual terminal processing (TERM, when set, must not be "dumb" either).
// nullopt when it is none.
std::optional<TerminalWindow> StandardOutputTerminal();

// Writes every byte to `fd`, waiting while the terminal cannot take more;
// gives up quietly when the terminal is gone.
void WriteAll(int fd, const char* data, std::size_t size);

void Sleep(int milliseconds);

// Windows: turns on virtual terminal processing and UTF-8 output for the
// console at `fd` (nothing when it is no console); RestoreConsole puts back
// what was there, also from the Ctrl-C handler. POSIX: nothing to do.
void PrepareConsole(int fd);
void RestoreConsole();

}  // namespace vantrel::terminal_io
