// A small file read whole by its host path (see whole_file.h).
#include "platform/files/whole_file.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/files/file_operations.h"

namespace vantrel {

namespace ops = file_operations;

// Collects a file's bytes in a local string and hands them over only once a read returns 0, so a
// failure midway gives an errno and no partial content.
WholeFile ReadWholeFile(const std::string& hostPath) {
  WholeFile file;
  struct stat info {};
  ops::Descriptor opened =
      ops::OpenWithoutWaiting(hostPath, O_RDONLY, 0, info, "cannot open", hostPath);
  if (!opened.IsOpen()) {
    file.errnoValue = errno;
    return file;
  }
  // On POSIX systems a directory opens for reading without an error, so its status has to tell it
  // apart.
  if (S_ISDIR(info.st_mode)) {
    file.errnoValue = EISDIR;
    return file;
  }
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ops::Read(opened.get(), buffer, sizeof buffer);
    if (got < 0) {
      file.errnoValue = errno;
      return file;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  // An empty file gets here too, with bytes set but empty, unlike the nullopt of a failure.
  file.bytes = std::move(bytes);
  return file;
}

bool IsAbsoluteHostPath(std::string_view hostPath) {
#ifdef _WIN32
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  // The separator is required: "C:DOSBOX" depends on the current directory of drive C.
  if (hostPath.size() >= 3 && hostPath[1] == ':' && separator(hostPath[2])) return true;
  return hostPath.size() >= 2 && separator(hostPath[0]) && separator(hostPath[1]);
#else
  return hostPath.starts_with("/");
#endif
}

}  // namespace vantrel
