// Which version of a file was read: the same file (device and inode), of
// the same size and modification time. A file that is rewritten or
// appended to in between differs in at least one of them.
#pragma once

#include <cstdint>

namespace vantrel {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

}  // namespace vantrel
