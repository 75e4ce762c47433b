// Helpers of the Windows side of the platform layer: the program's bytes are
// code page 437 (as the host's DOS files write names), the system's text is
// UTF-16; and the system's error numbers as errno values, so that shared code
// chooses the run-time error number in one place. Used by *_win32.cpp only.
#pragma once

#include <windows.h>
// windows.h names some of its functions as the program names its own
// (DeleteFile for DeleteFileA or DeleteFileW, ...); here only the W forms are
// called by their full names.
#undef CreateDirectory
#undef DeleteFile
#undef RemoveDirectory

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::windows {

// Code page 437 bytes as UTF-16; "/" is kept (Windows takes it for "\").
std::wstring WideFromCp437(std::string_view bytes);
// UTF-16 as code page 437; nullopt when a character has no code there.
std::optional<std::string> Cp437FromWide(std::wstring_view wide);

// The errno value that stands for a Windows error (EIO when none fits).
int ErrnoOf(DWORD windowsError);

}  // namespace vantrel::windows
