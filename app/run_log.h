// The run's log, VANTREL_LOG: a file that a run and an undo append one
// line per event to, "YYYY-MM-DD HH:MM:SS vantrel[PID]: TEXT", TEXT as
// standard error would show it. Setup, a dry run and --check keep none.
//
//   RunLog log;              owned by the program entry, which logs the end
//   log.OpenIfAsked()        first of all, in a run that logs
//   log.Write(text)          the start, each report, the summary
//   log.WriteAtEnd(text)     an error end; a failure here is not told
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files/log_file.h"

namespace vantrel {

class RunLog {
 public:
  // Opens the file VANTREL_LOG names (set and not empty), or ends with the
  // run-time error stop naming it.
  void OpenIfAsked();
  bool IsOpen() const { return file_.has_value(); }
  // One line, when the log is open; a failure to write it ends the run.
  void Write(std::string_view text);
  // The same for the line of an end already under way: a failure is let go.
  void WriteAtEnd(std::string_view text) noexcept;

 private:
  std::optional<LogFile> file_;
};

// The log's line of a text at the present moment.
std::string LogLine(std::string_view text);

}  // namespace vantrel
