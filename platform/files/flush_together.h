// Many open files flushed to disk at once: the flushes of a batch of
// replacements made side by side on a few threads, so that the file system
// can put them in one commit of its journal instead of one after another.
// Internal to platform/files (replacement_file.h uses it).
#pragma once

#include <vector>

namespace vantrel::file_operations {

// Flushes each descriptor (fsync); -1 stands for none. The errno value of
// each flush (0: on disk), in the order given. Each counts as one file
// operation (platform/files/fault_injection.h), counted here on the calling
// thread in that order before any is made, so that a test's Nth operation
// is the same whichever thread flushes first; after a failure chosen by a
// test the rest are neither counted nor made (their value is ECANCELED).
// The threads never run a signal handler: only the calling thread does.
std::vector<int> SyncTogether(const std::vector<int>& fds);

}  // namespace vantrel::file_operations
