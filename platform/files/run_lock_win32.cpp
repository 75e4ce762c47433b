// The run lock on Windows: a file VANTREL.LCK beside MESSAGE.CTL, opened
// without sharing for a run that writes (shared for reading by runs that
// only read) and deleted when it is closed. A lock on MESSAGE.CTL itself
// would keep the host from reading its own control file.
#include <errno.h>

#include <string>

#include "platform/files/file_operations.h"
#include "platform/process/program_end.h"
#include "platform/files/run_lock.h"
#include "platform/process/windows_text_win32.h"

namespace vantrel {

namespace ops = file_operations;

struct RunLock::State {
  HANDLE file = INVALID_HANDLE_VALUE;

  ~State() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

RunLock::RunLock(std::unique_ptr<State> state) : state_(std::move(state)) {}
RunLock::RunLock(RunLock&&) noexcept = default;
RunLock& RunLock::operator=(RunLock&&) noexcept = default;
RunLock::~RunLock() = default;

bool RunLock::Held() const { return state_ && state_->file != INVALID_HANDLE_VALUE; }

namespace {

// The DOS name of VANTREL.LCK in the directory of the control file.
std::string LockNameBeside(std::string_view controlName) {
  std::size_t keep = controlName.find_last_of("\\/");
  if (keep != std::string_view::npos) {
    keep += 1;
  } else {
    keep = controlName.size() >= 2 && controlName[1] == ':' ? 2 : 0;  // "C:MESSAGE.CTL"
  }
  return std::string(controlName.substr(0, keep)) + "VANTREL.LCK";
}

}  // namespace

std::optional<RunLock> RunLock::Take(std::string_view controlName, const RecordFile&,
                                     RunLockMode mode) {
  const std::string lockName = LockNameBeside(controlName);
  const ops::Resolved resolved = ops::Resolve(lockName);
  if (!resolved.hostPath) RuntimeErrorStop(resolved.failureCode, "cannot lock", controlName);
  if (ops::CountOperation()) ops::StopFor(EIO, false, "cannot lock", controlName);

  const bool exclusive = mode == RunLockMode::kExclusive;
  const DWORD access = exclusive ? GENERIC_READ | GENERIC_WRITE | DELETE : GENERIC_READ | DELETE;
  const DWORD sharing = exclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_DELETE;
  auto state = std::make_unique<State>();
  state->file =
      CreateFileW(windows::WideFromCp437(*resolved.hostPath).c_str(), access, sharing, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (state->file != INVALID_HANDLE_VALUE) return RunLock(std::move(state));
  const DWORD error = GetLastError();
  // Another run has it open; a file being deleted is one whose run is ending.
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) {
    if (exclusive || error == ERROR_SHARING_VIOLATION) return std::nullopt;
    // A run that only reads, on a directory it cannot write: no lock.
    return RunLock(std::move(state));
  }
  if (error == ERROR_WRITE_PROTECT && !exclusive) return RunLock(std::move(state));
  ops::StopFor(windows::ErrnoOf(error), false, "cannot lock", controlName);
}

}  // namespace vantrel
