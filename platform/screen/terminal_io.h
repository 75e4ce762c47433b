// The system's side of the terminal renderer (terminal_io_posix.cpp,
// terminal_io_win32.cpp): whether standard output is a terminal to draw on,
// writing to it, pausing, and on Windows readying the console for ANSI
// sequences in UTF-8 and putting it back. Internal to platform/.
#pragma once

#include <cstddef>

namespace vantrel::terminal_io {

// Standard output is a terminal that takes ANSI sequences and is at least
// 80 x 25 (one that does not tell its size is taken to be big enough):
// POSIX, a tty with a TERM other than "dumb"; Windows, a console that does
// virtual terminal processing (TERM, when set, must not be "dumb" either).
bool StandardOutputIsTerminal();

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
