// The run lock on POSIX systems: flock on the open MESSAGE.CTL.
#include <errno.h>
#include <sys/file.h>

#include "platform/files/file_operations.h"
#include "platform/files/run_lock.h"

namespace vantrel {

namespace ops = file_operations;

struct RunLock::State {
  bool held = false;
};

RunLock::RunLock(std::unique_ptr<State> state) : state_(std::move(state)) {}
RunLock::RunLock(RunLock&&) noexcept = default;
RunLock& RunLock::operator=(RunLock&&) noexcept = default;
// The lock ends with the open control file itself: unlocking here could hit
// a descriptor that has been closed and given to another file.
RunLock::~RunLock() = default;

bool RunLock::Held() const { return state_ && state_->held; }

std::optional<RunLock> RunLock::Take(std::string_view controlName, const RecordFile& controlFile,
                                     RunLockMode mode) {
  const int operation = (mode == RunLockMode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  auto state = std::make_unique<State>();
  if (ops::Lock(static_cast<int>(controlFile.NativeHandle()), operation) == 0) {
    state->held = true;
    return RunLock(std::move(state));
  }
  switch (errno) {
    case EWOULDBLOCK:
      return std::nullopt;
    case ENOLCK:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
      return RunLock(std::move(state));
    default:
      ops::StopFor(errno, false, "cannot lock", controlName);
  }
}

}  // namespace vantrel
