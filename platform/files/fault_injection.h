// A test-only way to make the Nth file operation of a run fail. Off unless a
// test sets it; the shipped program never does. Every file operation of the
// platform layer (open, create, read, write, positioned read and write, flush,
// rename, delete, lock, the look at a file to be replaced, link, make or remove
// a directory) counts once.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel {

// Operations counted since the last reset.
std::int64_t FileOperationCount();
void ResetFileOperationCount();
// Operation number n (counted from 1 after the last reset) fails as if the
// system had reported `errnoValue` (an I/O error unless given); 0 turns the
// failure off.
void FailFileOperationForTesting(std::int64_t n, int errnoValue = EIO);

// A test's way to hold a run at a chosen moment instead of racing real
// timing: the hook is called before every open, rename and delete with the
// operation ("open", "opendir" for a directory, "rename", "unlink") and its
// host path (for a rename the name it replaces; the swap that puts a new
// file in place counts as its rename), as "check" before the look at a
// file about to be replaced, whether it is still the one that was read, and
// as "lock" (with no path) before the run lock is taken (POSIX). An empty
// hook turns it off.
using FileOperationHook = std::function<void(std::string_view operation, const std::string& path)>;
void SetFileOperationHookForTesting(FileOperationHook hook);

}  // namespace vantrel
