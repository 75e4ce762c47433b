// The run's log (see run_log.h).
#include "app/run_log.h"

#include <time.h>

#include <cstdio>

#include "platform/process/clock.h"
#include "platform/process/environment.h"
#include "platform/process/shown_text.h"

namespace vantrel {

// Keeps a log that may not exist. Until OpenIfAsked finds a non-empty VANTREL_LOG, file_ stays
// empty and both writes do nothing, so callers need not ask first.
void RunLog::OpenIfAsked() {
  const std::optional<std::string> path = EnvironmentVariable("VANTREL_LOG");
  if (!path || path->empty()) return;
  file_.emplace(LogFile::Open(*path));
}

void RunLog::Write(std::string_view text) {
  if (file_) file_->Write(LogLine(text));
}

void RunLog::WriteAtEnd(std::string_view text) noexcept {
  try {
    Write(text);
  } catch (...) {
    // The end that is being told wins over the log's own failure.
  }
}

std::string LogLine(std::string_view text) {
  struct tm local {};
  // Without a local time the zeroed fields still give a well-formed stamp, 1900-01-00 00:00:00, so
  // the line itself is not lost.
  if (!LocalTimeOf(time(nullptr), local)) local = tm{};
  char prefix[64];
  std::snprintf(
      prefix, sizeof prefix, "%04d-%02d-%02d %02d:%02d:%02d vantrel[%ld]: ", local.tm_year + 1900,
      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ProcessId());
  return prefix + ShownLine(text) + "\n";
}

}  // namespace vantrel
