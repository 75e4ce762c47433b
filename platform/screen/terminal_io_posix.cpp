// The terminal's system side on POSIX systems: isatty, TERM and the window
// size, write(2) waiting on a non-blocking terminal, and nanosleep.
#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "platform/process/environment.h"
#include "platform/screen/terminal_io.h"

namespace vantrel::terminal_io {

std::optional<TerminalWindow> StandardOutputTerminal() {
  const std::optional<std::string> term = SystemEnvironmentValue("TERM");
  if (isatty(1) != 1 || !term || term->empty() || *term == "dumb") return std::nullopt;
  struct winsize size {};
  if (ioctl(1, TIOCGWINSZ, &size) != 0) return TerminalWindow{};
  return TerminalWindow{size.ws_col, size.ws_row};
}

void WriteAll(int fd, const char* data, std::size_t left) {
  while (left > 0) {
    ssize_t written = write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A terminal left in non-blocking mode by another program: wait until
      // it takes more, as a blocking one would, instead of dropping the
      // rest (the hand-back at the end included).
      pollfd ready{fd, POLLOUT, 0};
      if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      return;
    }
    if (written <= 0) return;  // the terminal is gone: nothing more to show
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

void Sleep(int milliseconds) {
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void PrepareConsole(int) {}

void RestoreConsole() {}

}  // namespace vantrel::terminal_io
