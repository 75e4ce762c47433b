// What Windows says about links. A reparse point that stands for another
// name (a symbolic link, a junction: the name-surrogate tags) is a link, and
// below a drive's directory a link is never followed; other reparse points
// (a deduplicated file, a file kept in the cloud) are the files they hold.
// A handle opened with FILE_FLAG_OPEN_REPARSE_POINT shows the link itself.
// Used by *_win32.cpp only.
#pragma once

#include <windows.h>

namespace vantrel::windows {

// Whether a file's attributes and reparse tag make it a link.
inline bool IsLinkReparsePoint(DWORD attributes, DWORD reparseTag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparseTag);
}

// Whether the file an open handle holds is a link (false when the system
// cannot tell: a file system that keeps no reparse points has none).
bool IsLinkHandle(HANDLE handle);

}  // namespace vantrel::windows
