// One run at a time on a message base. A normal run holds the message base
// exclusively from opening MESSAGE.CTL to its end; a run that only reads
// (a dry run) shares it with other readers. A second run that cannot have
// the lock ends before it writes anything.
//
// POSIX: flock on the open MESSAGE.CTL, never waiting; the lock goes with
// that open file and ends when it is closed. Where the file system keeps no
// locks (ENOLCK, EOPNOTSUPP) the run goes on without one. Other systems may
// keep the lock elsewhere beside the control file; the interface does not
// say how.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/files/record_file.h"

namespace vantrel {

enum class RunLockMode { kExclusive, kShared };

class RunLock {
 public:
  // The lock of the message base whose control file is `controlName` (its
  // DOS name), open as `controlFile`. nullopt when another run holds it in
  // a way that excludes this one. A failure of the system ends with the
  // run-time error stop.
  static std::optional<RunLock> Take(std::string_view controlName, const RecordFile& controlFile,
                                     RunLockMode mode);

  RunLock(RunLock&&) noexcept;
  RunLock& operator=(RunLock&&) noexcept;
  ~RunLock();

  // False where the file system keeps no locks and the run goes on without.
  bool Held() const;

 private:
  struct State;
  explicit RunLock(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vantrel
