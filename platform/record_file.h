// A file of 128-byte records opened for reading and writing (MESSAGE.CTL).
// Failures end the run with the run-time error stop; a read that delivers
// fewer than 128 bytes is a disk read error (100).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace vantrel {

inline constexpr std::size_t kRecordSize = 128;
using RecordBytes = std::array<std::uint8_t, kRecordSize>;

class RecordFile {
 public:
  // nullopt when there is no such file (or a directory stands there). A
  // file that is there but may not be written (no permission, a read-only
  // file system), a FIFO, a device or a socket, and a failure of the disk
  // itself end with the run-time error stop.
  static std::optional<RecordFile> TryOpen(std::string_view dosName);

  RecordFile(RecordFile&&) noexcept;
  RecordFile& operator=(RecordFile&&) noexcept;
  ~RecordFile();

  std::uint64_t SizeInBytes();
  std::uint64_t Position() const;  // in bytes
  bool AtEnd();                    // position at or past the end, in bytes
  void Read(RecordBytes& record);
  // Writes a record at the position and flushes it to disk.
  void Write(const RecordBytes& record);
  void MoveBackOneRecord();
  void Close();
  // The system's handle of the open file (a POSIX descriptor), for the run
  // lock.
  std::intptr_t NativeHandle() const;

 private:
  struct State;
  explicit RecordFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vantrel
