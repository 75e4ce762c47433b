// A small file read whole by its host path, as the system names it (no DOS
// name, no drive): the settings file and the DOSBox configuration, which
// are read before any drive is known.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

struct WholeFile {
  std::optional<std::string> bytes;  // nullopt when the file cannot be read
  int errnoValue = 0;                // why not (ENOENT for a missing file)
};

// The file's bytes. A missing file, a directory or one without permission
// gives no bytes and the reason; a FIFO, a device or a socket ends with the
// run-time error stop, code 5, at once (nothing waits on a FIFO).
WholeFile ReadWholeFile(const std::string& hostPath);

// Whether a host path is absolute: from "/" on POSIX systems; on Windows
// from a drive and a separator ("C:\\DOSBOX") or two separators (a share).
bool IsAbsoluteHostPath(std::string_view hostPath);

}  // namespace vantrel
