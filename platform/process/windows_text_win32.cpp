// Code page 437 and UTF-16, and Windows errors as errno values.
#include "platform/process/windows_text_win32.h"

#include <errno.h>

namespace vantrel::windows {

constexpr UINT kCodePage437 = 437;

std::wstring WideFromCp437(std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  // Every byte has a character in code page 437: the sizes agree.
  std::wstring wide(bytes.size(), L'\0');
  const int made = MultiByteToWideChar(kCodePage437, 0, bytes.data(), size, wide.data(), size);
  wide.resize(made > 0 ? static_cast<std::size_t>(made) : 0);
  return wide;
}

std::optional<std::string> Cp437FromWide(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  // A pair of surrogates makes one character, which code page 437 lacks.
  std::string bytes(wide.size(), '\0');
  BOOL lacking = FALSE;
  const int made = WideCharToMultiByte(kCodePage437, WC_NO_BEST_FIT_CHARS, wide.data(), size,
                                       bytes.data(), size, nullptr, &lacking);
  if (made <= 0 || lacking) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(made));
  return bytes;
}

int ErrnoOf(DWORD windowsError) {
  switch (windowsError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:  // "?" or "*" in a name: no such file
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

}  // namespace vantrel::windows
