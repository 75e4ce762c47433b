// The ends of a run from outside on Windows: Ctrl-C, Ctrl-Break and closing
// the console window come to a console control handler, on a thread of its
// own. It hands the terminal back (and the console its modes), removes the
// temporary files of the replacements under way (Windows has no exchange,
// so none is ever swapped in unchecked), tells how far the work got,
// and lets the system's own handler end the program. Windows has no SIGHUP: closing the window is
// its hang-up.
#include <io.h>
#include <windows.h>

#include <array>
#include <mutex>

#include "platform/process/interrupts.h"
#include "platform/process/windows_text_win32.h"

namespace vantrel {

namespace {

// Held by the handler, by every call below and by InterruptsHeld, so the
// handler waits for a step being made.
std::recursive_mutex stateMutex;
int installCount = 0;
int terminalFd = -1;
bool terminalInAlternate = false;
std::string terminalRestore[2];
void (*consoleRestore)() = nullptr;
// The temporary files of the replacements under way, by slot ("": free).
std::array<std::wstring, kReplacementsUnderWay> temporaryPaths;
// The reports counted for the line; no line while `countedWork` is null.
const char* countedWork = nullptr;
unsigned long countedReports = 0;

void WriteAllTo(HANDLE handle, const char* data, std::size_t size) {
  DWORD written = 0;
  WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr);
}

BOOL WINAPI TidyUp(DWORD) {
  std::lock_guard<std::recursive_mutex> lock(stateMutex);
  if (terminalFd >= 0) {
    const std::string& restore = terminalRestore[terminalInAlternate ? 1 : 0];
    WriteAllTo(reinterpret_cast<HANDLE>(_get_osfhandle(terminalFd)), restore.data(),
               restore.size());
    if (consoleRestore != nullptr) consoleRestore();
  }
  for (const std::wstring& path : temporaryPaths) {
    if (!path.empty()) DeleteFileW(path.c_str());
  }
  if (countedWork != nullptr) {
    char line[128];
    std::size_t length = InterruptedLine(countedReports, countedWork, line, sizeof line - 2);
    line[length++] = '\r';  // as standard error writes a line end
    line[length++] = '\n';
    WriteAllTo(GetStdHandle(STD_ERROR_HANDLE), line, length);
  }
  return FALSE;  // the next handler, in the end the system's, ends the program
}

}  // namespace

void IgnoreBrokenPipes() {}

void InstallInterruptHandlers() {
  std::lock_guard<std::recursive_mutex> lock(stateMutex);
  if (installCount++ == 0) SetConsoleCtrlHandler(TidyUp, TRUE);
}

void RemoveInterruptHandlers() {
  std::lock_guard<std::recursive_mutex> lock(stateMutex);
  if (installCount == 0 || --installCount > 0) return;
  SetConsoleCtrlHandler(TidyUp, FALSE);
  countedWork = nullptr;
}

void SetInterruptTerminalRestore(int fd, std::string_view normal, std::string_view alternate,
                                 void (*restoreConsole)()) {
  std::lock_guard<std::recursive_mutex> lock(stateMutex);
  consoleRestore = restoreConsole;
  terminalRestore[0] = normal;
  terminalRestore[1] = alternate;
  terminalInAlternate = false;
  terminalFd = fd;
}

void SetInterruptTerminalInAlternate(bool inAlternate) {
  std::lock_guard<std::recursive_mutex> lock(stateMutex);
  terminalInAlternate = inAlternate;
}

void ClearInterruptTerminalRestore() {
  std::lock_guard<std::recursive_mutex> lock(stateMutex);
  terminalFd = -1;
  terminalInAlternate = false;
}

int NoteReplacementUnderWay(int, const std::string& directoryPath, const std::string&,
                            const std::string& temporaryName) {
  std::string path = directoryPath;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  std::wstring wide = windows::WideFromCp437(path + temporaryName);
  std::lock_guard<std::recursive_mutex> lock(stateMutex);
  for (int slot = 0; slot < kReplacementsUnderWay; ++slot) {
    if (!temporaryPaths[slot].empty()) continue;
    temporaryPaths[slot] = std::move(wide);
    return slot;
  }
  return -1;
}

// In place by a rename, nothing stands under the temporary name; the
// stage asks nothing more of the handler here.
void SetReplacementStage(int, ReplacementStage) {}

void ForgetReplacement(int slot) {
  if (slot < 0) return;
  std::lock_guard<std::recursive_mutex> lock(stateMutex);
  temporaryPaths[slot].clear();
}

InterruptsHeld::InterruptsHeld() { stateMutex.lock(); }

InterruptsHeld::~InterruptsHeld() { stateMutex.unlock(); }

InterruptsBlocked::InterruptsBlocked() {}

InterruptsBlocked::~InterruptsBlocked() {}

void StartInterruptCount(const char* done) {
  std::lock_guard<std::recursive_mutex> lock(stateMutex);
  countedReports = 0;
  countedWork = done;
}

void CountInterruptWorkDone() {
  std::lock_guard<std::recursive_mutex> lock(stateMutex);
  ++countedReports;
}

}  // namespace vantrel
