// Many open files flushed at once (see flush_together.h).
//
// The helper threads are started at the first batch of more than one file
// and kept for the run: each batch wakes as many as it has flushes for
// (less one, the calling thread's own), and the destructor of the pool, at
// the end of the process, stops and joins them.
#include "platform/files/flush_together.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/files/file_operations.h"
#include "platform/process/interrupts.h"

namespace vantrel::file_operations {

namespace {

// Enough flushes under way for the journal to gather them; more threads
// only wait on the same commit.
constexpr std::size_t kFlushThreads = 8;

// One batch's flushes, taken one by one by the threads that make them.
struct Batch {
  const std::vector<int>& fds;
  const std::vector<std::size_t>& flushing;
  std::vector<int>& errors;
  std::atomic<std::size_t> next{0};

  void Work() {
    for (std::size_t k; (k = next++) < flushing.size();) {
      if (SyncQuietly(fds[flushing[k]]) != 0) errors[flushing[k]] = errno;
    }
  }
};

class FlushHelpers {
 public:
  static FlushHelpers& OfRun() {
    static FlushHelpers helpers;
    return helpers;
  }

  ~FlushHelpers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : threads_) helper.join();
  }

  // Makes the batch's flushes on this thread and up to `helping` helpers;
  // returns once none of them touches the batch any more.
  void Run(Batch& batch, std::size_t helping) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      StartUpTo(helping);
      batch_ = &batch;
      seats_ = std::min(helping, threads_.size());
    }
    for (std::size_t n = 0; n < helping; ++n) wake_.notify_one();
    batch.Work();
    std::unique_lock<std::mutex> lock(mutex_);
    batch_ = nullptr;  // seats not taken by now are not needed
    seats_ = 0;
    done_.wait(lock, [&] { return busy_ == 0; });
  }

 private:
  FlushHelpers() = default;

  void StartUpTo(std::size_t count) {
    // Started with the signals blocked, the helpers keep them blocked.
    InterruptsBlocked blocked;
    while (threads_.size() < count) {
      try {
        threads_.emplace_back([this] { Serve(); });
      } catch (const std::system_error&) {
        return;  // the threads there (and the calling one) do the rest
      }
    }
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || seats_ > 0; });
      if (stopping_) return;
      --seats_;
      ++busy_;
      Batch* batch = batch_;
      lock.unlock();
      batch->Work();
      lock.lock();
      if (--busy_ == 0) done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
  Batch* batch_ = nullptr;
  std::size_t seats_ = 0;  // helpers the current batch still takes
  std::size_t busy_ = 0;   // helpers working on it
  bool stopping_ = false;
};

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
  Batch batch{fds, flushing, errors};
  const std::size_t wanted = std::min(kFlushThreads, flushing.size());
  if (wanted <= 1) {
    batch.Work();
  } else {
    FlushHelpers::OfRun().Run(batch, wanted - 1);
  }
  return errors;
}

}  // namespace vantrel::file_operations
