// A test-only way to make the Nth file operation of a run fail. Off unless a
// test sets it; the shipped program never does. Every file operation of the
// platform layer (open, create, read, write, flush, rename, delete, seek,
// lock) counts once.
#pragma once

#include <cerrno>
#include <cstdint>

namespace vantrel {

// Operations counted since the last reset.
std::int64_t FileOperationCount();
void ResetFileOperationCount();
// Operation number n (counted from 1 after the last reset) fails as if the
// system had reported `errnoValue` (an I/O error unless given); 0 turns the
// failure off.
void FailFileOperationForTesting(std::int64_t n, int errnoValue = EIO);

}  // namespace vantrel
