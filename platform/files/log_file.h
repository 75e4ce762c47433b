// A file that lines are added to at its end, whatever others add meanwhile
// (the run's log): opened once, created when missing, each piece written
// with one call.
//
//   LogFile log = LogFile::Open(path);  // or the run-time error stop
//   log.Write("one whole line\n");            // or the run-time error stop
#pragma once

#include <string>
#include <string_view>

#include "platform/files/file_operations.h"

namespace vantrel {

class LogFile {
 public:
  // `hostPath` is the system's path, and the name its errors give:
  // "Runtime error 5: cannot open /var/log/vantrel.log (Permission denied)".
  static LogFile Open(const std::string& hostPath);

  // Every byte at the file's end, or "Runtime error 101: cannot write PATH
  // (reason)".
  void Write(std::string_view bytes);

 private:
  LogFile(std::string hostPath, file_operations::Descriptor file)
      : hostPath_(std::move(hostPath)), file_(std::move(file)) {}

  std::string hostPath_;
  file_operations::Descriptor file_;
};

}  // namespace vantrel
