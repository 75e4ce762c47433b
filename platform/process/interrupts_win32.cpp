// The ends of a run from outside on Windows: Ctrl-C, Ctrl-Break and closing
// the console window come to a console control handler, on a thread of its
// own. It hands the terminal back (and the console its modes), removes the
// temporary file of a replacement being written, tells how far the work got,
// and lets the system's own handler end the program. Windows has no SIGHUP: closing the window is
// its hang-up.
#include <io.h>
#include <windows.h>

#include <mutex>

#include "platform/process/interrupts.h"
#include "platform/process/windows_text_win32.h"

namespace vantrel {

namespace {

std::mutex stateMutex;
int installCount = 0;
int terminalFd = -1;
bool terminalInAlternate = false;
std::string terminalRestore[2];
void (*consoleRestore)() = nullptr;
std::wstring temporaryPath;
// The reports counted for the line; no line while `countedWork` is null.
const char* countedWork = nullptr;
unsigned long countedReports = 0;
bool countOnRename = false;
bool renameCounted = false;  // the last rename counted a report

void WriteAllTo(HANDLE handle, const char* data, std::size_t size) {
  DWORD written = 0;
  WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr);
}

BOOL WINAPI TidyUp(DWORD) {
  std::lock_guard<std::mutex> lock(stateMutex);
  if (terminalFd >= 0) {
    const std::string& restore = terminalRestore[terminalInAlternate ? 1 : 0];
    WriteAllTo(reinterpret_cast<HANDLE>(_get_osfhandle(terminalFd)), restore.data(),
               restore.size());
    if (consoleRestore != nullptr) consoleRestore();
  }
  if (!temporaryPath.empty()) DeleteFileW(temporaryPath.c_str());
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
  std::lock_guard<std::mutex> lock(stateMutex);
  if (installCount++ == 0) SetConsoleCtrlHandler(TidyUp, TRUE);
}

void RemoveInterruptHandlers() {
  std::lock_guard<std::mutex> lock(stateMutex);
  if (installCount == 0 || --installCount > 0) return;
  SetConsoleCtrlHandler(TidyUp, FALSE);
  countedWork = nullptr;
  countOnRename = false;
}

void SetInterruptTerminalRestore(int fd, std::string_view normal, std::string_view alternate,
                                 void (*restoreConsole)()) {
  std::lock_guard<std::mutex> lock(stateMutex);
  consoleRestore = restoreConsole;
  terminalRestore[0] = normal;
  terminalRestore[1] = alternate;
  terminalInAlternate = false;
  terminalFd = fd;
}

void SetInterruptTerminalInAlternate(bool inAlternate) {
  std::lock_guard<std::mutex> lock(stateMutex);
  terminalInAlternate = inAlternate;
}

void ClearInterruptTerminalRestore() {
  std::lock_guard<std::mutex> lock(stateMutex);
  terminalFd = -1;
  terminalInAlternate = false;
}

void SetInterruptTemporaryFile(const std::string& hostPath) {
  std::wstring wide = windows::WideFromCp437(hostPath);
  std::lock_guard<std::mutex> lock(stateMutex);
  temporaryPath = std::move(wide);
}

void ClearInterruptTemporaryFile() {
  std::lock_guard<std::mutex> lock(stateMutex);
  temporaryPath.clear();
  countOnRename = false;
}

void StartInterruptCount(const char* done) {
  std::lock_guard<std::mutex> lock(stateMutex);
  countedReports = 0;
  countOnRename = false;
  renameCounted = false;
  countedWork = done;
}

void CountInterruptWorkDone() {
  std::lock_guard<std::mutex> lock(stateMutex);
  ++countedReports;
}

void CountInterruptWorkOnRename() {
  std::lock_guard<std::mutex> lock(stateMutex);
  renameCounted = false;
  countOnRename = true;
}

void NoteInterruptRenameMade() {
  std::lock_guard<std::mutex> lock(stateMutex);
  if (!countOnRename) return;
  ++countedReports;
  countOnRename = false;
  renameCounted = true;
}

void NoteInterruptRenameTakenBack() {
  std::lock_guard<std::mutex> lock(stateMutex);
  if (!renameCounted) return;
  renameCounted = false;
  --countedReports;
}

}  // namespace vantrel
