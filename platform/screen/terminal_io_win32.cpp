// The terminal's system side on Windows: the console draws ANSI sequences
// once virtual terminal processing is on, and takes UTF-8 with output code
// page 65001; both are put back at the end, and by the Ctrl-C handler
// (platform/process/interrupts_win32.cpp), which runs on a thread of its own.
#include <io.h>
#include <windows.h>

#include <atomic>

#include "platform/process/environment.h"
#include "platform/screen/terminal_io.h"

namespace vantrel::terminal_io {

namespace {

constexpr DWORD kDrawingMode = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;

// What PrepareConsole found, for RestoreConsole.
HANDLE preparedConsole = INVALID_HANDLE_VALUE;
DWORD previousMode = 0;
UINT previousCodePage = 0;
std::atomic<bool> prepared{false};

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

std::optional<TerminalWindow> StandardOutputTerminal() {
  if (SystemEnvironmentValue("TERM") == "dumb") return std::nullopt;
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (output == INVALID_HANDLE_VALUE || !GetConsoleMode(output, &mode)) return std::nullopt;
  // A console that cannot do virtual terminal processing cannot show it.
  if (!SetConsoleMode(output, mode | kDrawingMode)) return std::nullopt;
  SetConsoleMode(output, mode);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return TerminalWindow{};
  return TerminalWindow{info.srWindow.Right - info.srWindow.Left + 1,
                        info.srWindow.Bottom - info.srWindow.Top + 1};
}

void WriteAll(int fd, const char* data, std::size_t left) {
  const HANDLE handle = HandleOf(fd);
  while (left > 0) {
    DWORD written = 0;
    const DWORD asked = left > 0x10000 ? 0x10000 : static_cast<DWORD>(left);
    if (!WriteFile(handle, data, asked, &written, nullptr) || written == 0) return;
    data += written;
    left -= written;
  }
}

void Sleep(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

void PrepareConsole(int fd) {
  if (prepared) return;
  const HANDLE console = HandleOf(fd);
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) return;
  preparedConsole = console;
  previousMode = mode;
  previousCodePage = GetConsoleOutputCP();
  SetConsoleMode(console, mode | kDrawingMode);
  SetConsoleOutputCP(CP_UTF8);
  prepared = true;
}

void RestoreConsole() {
  if (!prepared.exchange(false)) return;
  SetConsoleMode(preparedConsole, previousMode);
  SetConsoleOutputCP(previousCodePage);
}

}  // namespace vantrel::terminal_io
