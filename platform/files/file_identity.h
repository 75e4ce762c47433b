// Which version of a file was read: the same file (device and inode), of
// the same size, modification time and change time. A file that is
// rewritten or appended to in between differs in at least one of them, even
// when the writer puts the modification time back (DOS programs do): no
// program can set the change time.
#pragma once

#include <cstdint>

namespace vantrel {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t changedSeconds = 0;
  std::int64_t changedNanoseconds = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The same file with the same content, as far as a link to it or a rename
// of it (which move the change time themselves) leave that to be seen:
// everything but the change time.
inline bool SameContent(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
}

}  // namespace vantrel
