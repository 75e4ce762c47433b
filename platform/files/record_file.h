// A file of 128-byte records opened for reading and writing, or for reading
// only (MESSAGE.CTL; a dry run only reads it).
// Records are read in order from large blocks; the end of the file is asked
// again whenever a block is used up, so records appended meanwhile are still
// read. A record is rewritten in place by its index, read again just before,
// so that whatever else the host changed in it meanwhile is kept.
// Failures end the run with the run-time error stop; a read that delivers
// fewer than 128 bytes is a disk read error (100).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace vantrel {

inline constexpr std::size_t kRecordSize = 128;
using RecordBytes = std::array<std::uint8_t, kRecordSize>;

enum class RecordAccess { kReadWrite, kReadOnly };

class RecordFile {
 public:
  // nullopt when there is no such file (or a directory stands there). A
  // file that is there but may not be opened as asked (for writing: no
  // permission, a read-only file system), a FIFO, a device or a socket, and
  // a failure of the disk itself end with the run-time error stop.
  static std::optional<RecordFile> TryOpen(std::string_view dosName,
                                           RecordAccess access = RecordAccess::kReadWrite);

  RecordFile(RecordFile&&) noexcept;
  RecordFile& operator=(RecordFile&&) noexcept;
  ~RecordFile();

  std::uint64_t SizeInBytes();
  std::uint64_t Position() const;  // bytes read so far
  bool AtEnd();                    // position at or past the end, in bytes
  // Whether a whole record is left to read; asks the file only when the
  // block in hand holds none.
  bool HasWholeRecord();
  // The next record.
  void Read(RecordBytes& record);
  // Record `index` (counted from 0) read again from the file, changed by
  // `change` and written back in its place (on disk at the next Flush).
  void Rewrite(std::uint64_t index, const std::function<void(RecordBytes&)>& change);
  // Puts the records rewritten since the last Flush on disk; asks nothing
  // of the system when none was.
  void Flush();
  // Record `index` (counted from 0) as the file holds it now; false when
  // the file ends before all of it.
  bool ReadAt(std::uint64_t index, RecordBytes& record);
  void Close();
  // Whether the name it was opened by still leads to this open file, asked
  // of the directory it was opened in (held open; for a link, its target's):
  // false once another file has been renamed over it, or it is gone. A
  // failing look is the run-time error stop.
  bool StillNamed();
  // The system's handle of the open file (a POSIX descriptor), for the run
  // lock.
  std::intptr_t NativeHandle() const;

 private:
  struct State;
  explicit RecordFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vantrel
