// The file services behind the originals a run keeps for undo: VANTREL.OLD
// and its run folders, each opened once as a real directory (never through
// a symbolic link) and worked on by entry names relative to it, so that a
// folder swapped for a link meanwhile changes nothing done; keeping a file
// by hard link or copy; reading and fingerprinting kept files without ever
// waiting on a FIFO; an append-only journal; removals; and the safe replace
// that gives kept bytes back. `dosName` is what a run-time error line
// names. Every call goes through the counted operations of
// platform/files/fault_injection.h. A failure the caller is not told about
// ends with the run-time error stop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/directory_calls.h"
#include "platform/files/file_identity.h"

namespace vantrel {

using file_operations::EntryKind;
using file_operations::ListedEntry;

class AppendFile;

class KeptDirectory {
 public:
  // The directory at `hostPath`: nullopt when there is none, unless
  // `create` makes it (`created` then tells whether it was made). A link or
  // anything else that is not a directory is run-time error 5.
  static std::optional<KeptDirectory> Open(const std::string& hostPath, std::string dosName,
                                           bool create = false, bool* created = nullptr);
  KeptDirectory(KeptDirectory&& other) noexcept;
  KeptDirectory& operator=(KeptDirectory&& other) noexcept;
  ~KeptDirectory();

  // The folder `name` in it; nullopt when that entry is gone or is not a
  // real directory (a link is never followed).
  std::optional<KeptDirectory> Folder(std::string_view name) const;
  // A new folder `name`; nullopt when the name is taken.
  std::optional<KeptDirectory> NewFolder(std::string_view name) const;
  // Every entry and its kind; a failed listing is a run-time error with its
  // reason, never an empty directory.
  std::vector<ListedEntry> Entries() const;

  // `name` made to hold what `from` holds now: a hard link, which costs no
  // copy, or a copy (owner-only, flushed) where the file system refuses
  // links. True for a copy. A link under the name `from` is linked as
  // itself, never followed (the replace hands over a link's target).
  bool Keep(const std::string& from, std::string_view name) const;
  // A file's bytes, and their fingerprint (support/content_hash.h); nullopt
  // when there is no such entry. An entry that is not a regular file is
  // run-time error 5 "(not a regular file)", found without waiting; a file
  // above `limit` bytes is run-time error 100 with `tooLarge` as reason.
  std::optional<std::string> Read(std::string_view name, std::uint64_t limit,
                                  std::string_view tooLarge) const;
  std::optional<std::uint64_t> HashOf(std::string_view name) const;
  // Whether the entry `name` is the very file at `hostPath` (a hard link
  // to it); false when either is gone.
  bool IsSameFile(std::string_view name, const std::string& hostPath) const;
  // A new file `name` that only grows (one already there is an error).
  AppendFile NewAppendFile(std::string_view name) const;

  // Puts the bytes of the kept file `name` into the file `dosName` names
  // through the safe replace, when that file is still the version
  // `expected` just before the rename (the same change test as a run's);
  // false, and nothing replaced, when it changed. Until it returns the file
  // holds its old bytes, afterwards the kept ones. A link to a file inside
  // `linkRoot` is replaced through.
  bool GiveBack(std::string_view name, std::string_view dosName, std::string_view linkRoot,
                const FileIdentity& expected) const;

  // Removes a file, or an empty folder; one already gone is fine.
  void Remove(std::string_view name) const;
  void RemoveFolder(std::string_view name) const;
  void Rename(std::string_view from, std::string_view to) const;
  // Puts the directory's entries on disk.
  void Flush() const;

  const std::string& hostPath() const { return held_.path; }
  // The folder held open, for a move into it (platform/files/replacement_file.h).
  const file_operations::HeldDirectory& held() const { return held_; }
  const std::string& dosName() const { return dosName_; }
  std::string DosNameOf(std::string_view name) const;
  // Where the entry `name` is, for a replace that reads it.
  std::string HostPathOf(std::string_view name) const;

 private:
  KeptDirectory(file_operations::HeldDirectory held, std::string dosName);
  // Opens an entry for reading, its status in `info`; -1 when it is not
  // there, the run-time error stop for anything but a regular file.
  int OpenEntry(std::string_view name, struct stat& info) const;

  file_operations::HeldDirectory held_;
  std::string dosName_;
};

// A new file that only grows: each Append is one write; Flush puts the
// bytes written on disk.
class AppendFile {
 public:
  AppendFile(int fd, std::string dosName);
  AppendFile(AppendFile&&) noexcept;
  AppendFile& operator=(AppendFile&&) noexcept;
  ~AppendFile();

  void Append(std::string_view bytes);
  void Flush();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The fingerprint of the file a DOS name opens, and which version it is;
// nullopt when there is no file to open.
struct FingerprintedFile {
  std::uint64_t hash = 0;
  FileIdentity identity;
};
std::optional<FingerprintedFile> FingerprintOf(std::string_view dosName);

// A file's bytes as read through its DOS name, which version of the file
// they are, and where the name led; nullopt when there is no file to open.
struct FileVersion {
  std::string bytes;
  FileIdentity identity;
  std::string hostPath;
};
std::optional<FileVersion> ReadFileVersion(std::string_view dosName);

// Puts `bytes` into the file `dosName` names through the safe replace, as
// KeptDirectory::GiveBack does, unless the file is no longer `read` (the host
// changed it since): then nothing is replaced and the answer is false.
bool ReplaceUnlessChanged(const FileVersion& read, std::string_view bytes, std::string_view dosName,
                          std::string_view linkRoot);

// The system's local date and time as YYYYMMDD-HHMMSS.
std::string LocalDateTimeStamp();

}  // namespace vantrel
