// Many open files flushed at once (see flush_together.h).
#include "platform/files/flush_together.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <system_error>
#include <thread>

#include "platform/files/file_operations.h"
#include "platform/process/interrupts.h"

namespace vantrel::file_operations {

namespace {

// Enough flushes under way for the journal to gather them; more threads
// only wait on the same commit.
constexpr std::size_t kFlushThreads = 8;

}  // namespace

std::vector<int> SyncTogether(const std::vector<int>& fds) {
  std::vector<int> errors(fds.size(), 0);
  std::vector<std::size_t> flushing;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i] < 0) continue;
    if (CountOperation()) {
      errors[i] = InjectedErrno();
      for (std::size_t rest = i + 1; rest < fds.size(); ++rest) errors[rest] = ECANCELED;
      break;
    }
    flushing.push_back(i);
  }
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t k; (k = next++) < flushing.size();) {
      if (SyncQuietly(fds[flushing[k]]) != 0) errors[flushing[k]] = errno;
    }
  };
  std::vector<std::thread> helpers;
  {
    // Started with the signals blocked, the helpers keep them blocked.
    InterruptsBlocked blocked;
    const std::size_t wanted = std::min(kFlushThreads, flushing.size());
    for (std::size_t n = 1; n < wanted; ++n) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // the threads there (and this one) do the rest
      }
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  return errors;
}

}  // namespace vantrel::file_operations
