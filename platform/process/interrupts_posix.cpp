// The signal handlers of a run on POSIX systems (see interrupts.h).
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

#include "platform/process/interrupts.h"

namespace vantrel {

namespace {

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kHandledSignals / sizeof kHandledSignals[0];
struct sigaction previousActions[kSignalCount];
bool handlerInstalled[kSignalCount] = {};
int installCount = 0;

// The terminal's hand-back, 0: before the alternate screen, 1: in it.
char terminalRestore[2][64];
std::size_t terminalRestoreLength[2] = {0, 0};
volatile sig_atomic_t terminalFd = -1;
volatile sig_atomic_t terminalInAlternate = 0;

// The temporary file; the flag is cleared while the name is rewritten.
char temporaryPath[PATH_MAX];
volatile sig_atomic_t temporaryKnown = 0;

// The reports counted for the line; no line while `countedWork` is null.
const char* volatile countedWork = nullptr;
volatile sig_atomic_t countedReports = 0;
volatile sig_atomic_t countOnRename = 0;
volatile sig_atomic_t renameCounted = 0;  // the last rename counted a report

void TellHowFarItGot() {
  const char* done = countedWork;
  if (done == nullptr) return;
  char line[128];
  std::size_t length =
      InterruptedLine(static_cast<unsigned long>(countedReports), done, line, sizeof line - 1);
  line[length++] = '\n';
  ssize_t ignored = write(2, line, length);
  (void)ignored;
}

extern "C" void TidyUpAndReraise(int signalNumber) {
  const int fd = terminalFd;
  if (fd >= 0) {
    const int which = terminalInAlternate ? 1 : 0;
    ssize_t ignored = write(fd, terminalRestore[which], terminalRestoreLength[which]);
    (void)ignored;
  }
  if (temporaryKnown) unlink(temporaryPath);
  TellHowFarItGot();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

}  // namespace

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

void InstallInterruptHandlers() {
  if (installCount++ > 0) return;
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction action {};
    action.sa_handler = TidyUpAndReraise;
    sigemptyset(&action.sa_mask);
    // Every handled signal waits while one of them is being handled.
    for (int other : kHandledSignals) sigaddset(&action.sa_mask, other);
    if (sigaction(kHandledSignals[i], &action, &previousActions[i]) != 0) continue;
    handlerInstalled[i] = true;
    if (previousActions[i].sa_handler == SIG_IGN) {
      sigaction(kHandledSignals[i], &previousActions[i], nullptr);
      handlerInstalled[i] = false;
    }
  }
}

void RemoveInterruptHandlers() {
  if (installCount == 0 || --installCount > 0) return;
  for (int i = 0; i < kSignalCount; ++i) {
    if (!handlerInstalled[i]) continue;
    sigaction(kHandledSignals[i], &previousActions[i], nullptr);
    handlerInstalled[i] = false;
  }
  countedWork = nullptr;
  countOnRename = 0;
}

void SetInterruptTerminalRestore(int fd, std::string_view normal, std::string_view alternate,
                                 void (*)()) {
  terminalFd = -1;
  const std::string_view versions[2] = {normal, alternate};
  for (int i = 0; i < 2; ++i) {
    terminalRestoreLength[i] = std::min(versions[i].size(), sizeof terminalRestore[i]);
    memcpy(terminalRestore[i], versions[i].data(), terminalRestoreLength[i]);
  }
  terminalInAlternate = 0;
  terminalFd = fd;
}

void SetInterruptTerminalInAlternate(bool inAlternate) {
  terminalInAlternate = inAlternate ? 1 : 0;
}

void ClearInterruptTerminalRestore() {
  terminalFd = -1;
  terminalInAlternate = 0;
}

void SetInterruptTemporaryFile(const std::string& hostPath) {
  temporaryKnown = 0;
  // A name too long for the buffer cannot be removed by a handler; such a
  // name cannot be created either.
  if (hostPath.size() >= sizeof temporaryPath) return;
  memcpy(temporaryPath, hostPath.c_str(), hostPath.size() + 1);
  temporaryKnown = 1;
}

void ClearInterruptTemporaryFile() {
  temporaryKnown = 0;
  countOnRename = 0;
}

void StartInterruptCount(const char* done) {
  countedReports = 0;
  countOnRename = 0;
  renameCounted = 0;
  countedWork = done;
}

void CountInterruptWorkDone() { countedReports = countedReports + 1; }

void CountInterruptWorkOnRename() {
  renameCounted = 0;
  countOnRename = 1;
}

void NoteInterruptRenameMade() {
  if (!countOnRename) return;
  countedReports = countedReports + 1;
  countOnRename = 0;
  renameCounted = 1;
}

void NoteInterruptRenameTakenBack() {
  if (!renameCounted) return;
  renameCounted = 0;
  countedReports = countedReports - 1;
}

}  // namespace vantrel
