// The signal handlers of a run on POSIX systems (see interrupts.h).
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// One replacement under way; `used` is set only once the rest is filled in.
struct Replacement {
  volatile sig_atomic_t used = 0;
  volatile sig_atomic_t stage = 0;  // a ReplacementStage
  int directoryFd = -1;
  char name[NAME_MAX + 1];
  char temporaryName[NAME_MAX + 1];
};
Replacement replacements[kReplacementsUnderWay];

// The reports counted for the line; no line while `countedWork` is null.
const char* volatile countedWork = nullptr;
volatile sig_atomic_t countedReports = 0;

// The holds of the run's thread (InterruptsHeld), and a signal that came
// during one, handled once the last ends. A flag costs no system call,
// where a signal mask would cost two for every hold.
volatile sig_atomic_t holdDepth = 0;
volatile sig_atomic_t deferredSignal = 0;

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

// The new version swapped in but not yet checked goes back out; false when
// it cannot, and the temporary name then holds what may be the host's last
// write, which stays for the next run.
bool SwapBack(const Replacement& replacement) {
#if defined(SYS_renameat2) && defined(RENAME_EXCHANGE)
  return syscall(SYS_renameat2, replacement.directoryFd, replacement.temporaryName,
                 replacement.directoryFd, replacement.name, RENAME_EXCHANGE) == 0;
#else
  (void)replacement;
  return false;
#endif
}

// Every replacement under way left as if it had not begun, or, once in
// place, with nothing of it under the temporary name.
void SettleReplacements() {
  for (const Replacement& replacement : replacements) {
    if (!replacement.used) continue;
    if (replacement.stage == static_cast<int>(ReplacementStage::kSwapped) &&
        !SwapBack(replacement)) {
      continue;
    }
    unlinkat(replacement.directoryFd, replacement.temporaryName, 0);
  }
}

sigset_t HandledSignals() {
  sigset_t handled;
  sigemptyset(&handled);
  for (int signalNumber : kHandledSignals) sigaddset(&handled, signalNumber);
  return handled;
}

void TidyUpAndEnd(int signalNumber) {
  const int fd = terminalFd;
  if (fd >= 0) {
    const int which = terminalInAlternate ? 1 : 0;
    ssize_t ignored = write(fd, terminalRestore[which], terminalRestoreLength[which]);
    (void)ignored;
  }
  SettleReplacements();
  TellHowFarItGot();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

extern "C" void TidyUpAndReraise(int signalNumber) {
  if (holdDepth > 0) {
    deferredSignal = signalNumber;
    return;
  }
  TidyUpAndEnd(signalNumber);
}

}  // namespace

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

void InstallInterruptHandlers() {
  if (installCount++ > 0) return;
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction action {};
    action.sa_handler = TidyUpAndReraise;
    // Every handled signal waits while one of them is being handled.
    action.sa_mask = HandledSignals();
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

int NoteReplacementUnderWay(int directoryFd, const std::string&, const std::string& name,
                            const std::string& temporaryName) {
  if (name.size() > NAME_MAX || temporaryName.size() > NAME_MAX) return -1;
  for (int slot = 0; slot < kReplacementsUnderWay; ++slot) {
    Replacement& replacement = replacements[slot];
    if (replacement.used) continue;
    replacement.directoryFd = directoryFd;
    memcpy(replacement.name, name.c_str(), name.size() + 1);
    memcpy(replacement.temporaryName, temporaryName.c_str(), temporaryName.size() + 1);
    replacement.stage = static_cast<int>(ReplacementStage::kWritten);
    // A handler sees the slot only once all of it is there.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    replacement.used = 1;
    return slot;
  }
  return -1;
}

void SetReplacementStage(int slot, ReplacementStage stage) {
  if (slot < 0) return;
  replacements[slot].stage = static_cast<int>(stage);
}

void ForgetReplacement(int slot) {
  if (slot < 0) return;
  replacements[slot].used = 0;
}

InterruptsHeld::InterruptsHeld() { holdDepth = holdDepth + 1; }

InterruptsHeld::~InterruptsHeld() {
  holdDepth = holdDepth - 1;
  const int signalNumber = deferredSignal;
  if (holdDepth > 0 || signalNumber == 0) return;
  // A signal that came meanwhile is handled here, with every step whole,
  // the handled signals blocked as in a handler; the signal raised again
  // ends the program once they are let through.
  const sigset_t handled = HandledSignals();
  pthread_sigmask(SIG_BLOCK, &handled, nullptr);
  TidyUpAndEnd(signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
}

InterruptsBlocked::InterruptsBlocked() {
  const sigset_t handled = HandledSignals();
  pthread_sigmask(SIG_BLOCK, &handled, &before_);
}

InterruptsBlocked::~InterruptsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

void StartInterruptCount(const char* done) {
  countedReports = 0;
  countedWork = done;
}

void CountInterruptWorkDone() { countedReports = countedReports + 1; }

}  // namespace vantrel
