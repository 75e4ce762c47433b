// The file services behind the originals a run keeps for undo (the run
// folders under VANTREL.OLD): directories, keeping a file by hard link or
// copy, whole-file reads and fingerprints, an append-only journal, flushes
// and removals. Paths are host paths that the caller built from the message
// base's; `dosName` is what a run-time error line names. Every call goes
// through the counted operations of platform/files/fault_injection.h. A failure
// the caller is not told about ends with the run-time error stop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_identity.h"

namespace vantrel {

// The names in a directory (without "." and ".."), in no set order; empty
// when the directory does not exist.
std::vector<std::string> NamesInDirectory(const std::string& hostDirectory);

// Creates a directory; false when something of that name is there already.
bool CreateDirectory(const std::string& hostPath, std::string_view dosName);

// `to` made to hold what `from` holds now (a symbolic link followed): a hard
// link, which costs no copy, or a copy (owner-only) where the file system
// refuses links. `hash` is the fingerprint of the kept bytes: of the copy,
// or for a link `readHash`, that of the file as the caller read it.
struct KeptFile {
  bool copied = false;
  std::uint64_t hash = 0;
};
KeptFile KeepFile(const std::string& from, const std::string& to, std::uint64_t readHash,
                  std::string_view dosName);

// The fingerprint of a file's bytes (support/content_hash.h); nullopt when
// there is no file to open.
std::optional<std::uint64_t> HashOfFile(const std::string& hostPath, std::string_view dosName);

// A whole file's bytes; nullopt when there is no file to open.
std::optional<std::string> ReadWholeFile(const std::string& hostPath, std::string_view dosName);

// A new file that only grows: each Append is one write, Flush puts it on
// disk.
class AppendFile {
 public:
  // Creates the file; one already there is an error (run-time error 5).
  static AppendFile Create(const std::string& hostPath, std::string_view dosName);
  AppendFile(AppendFile&&) noexcept;
  AppendFile& operator=(AppendFile&&) noexcept;
  ~AppendFile();

  void Append(std::string_view bytes);
  void Flush();

 private:
  struct State;
  explicit AppendFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Flushes a file, or a directory's entries, to disk.
void FlushFile(const std::string& hostPath, std::string_view dosName);
void FlushDirectory(const std::string& hostPath, std::string_view dosName);

// Removes a file (one already gone is fine), an empty directory, or a
// directory with the files in it (entries removed first, the directory
// last).
void RemoveFile(const std::string& hostPath, std::string_view dosName);
void RemoveFolder(const std::string& hostPath, std::string_view dosName);

void RenameEntry(const std::string& from, const std::string& to, std::string_view dosName);

// Puts the bytes of `keptPath` into the file `dosName` names through the
// safe replace: until it returns the file holds its old bytes, afterwards
// the kept ones. A link to a file inside `linkRoot` is replaced through.
void ReplaceWithCopyOf(const std::string& keptPath, std::string_view dosName,
                       std::string_view linkRoot);

// A file's bytes as read through its DOS name, which version of the file
// they are, and where the name led; nullopt when there is no file to open.
struct FileVersion {
  std::string bytes;
  FileIdentity identity;
  std::string hostPath;
};
std::optional<FileVersion> ReadFileVersion(std::string_view dosName);

// Puts `bytes` into the file `dosName` names through the safe replace, as
// ReplaceWithCopyOf does, unless the file is no longer `read` (the host
// changed it since): then nothing is replaced and the answer is false.
bool ReplaceUnlessChanged(const FileVersion& read, std::string_view bytes, std::string_view dosName,
                          std::string_view linkRoot);

// The system's local date and time as YYYYMMDD-HHMMSS.
std::string LocalDateTimeStamp();

}  // namespace vantrel
