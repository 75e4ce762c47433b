// The file services behind the kept originals (see kept_files.h).
#include "platform/files/kept_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <utility>

#include "platform/files/directory_walk.h"
#include "platform/files/file_operations.h"
#include "platform/files/replacement_file.h"
#include "platform/process/clock.h"
#include "platform/process/program_end.h"
#include "support/content_hash.h"

namespace vantrel {

namespace ops = file_operations;
using ops::Descriptor;

namespace {

// Largest piece one read asks for, and the size of the one buffer: a file is never in memory whole
// unless the block handler keeps it.
constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::string_view kNotRegular = "not a regular file";

// Reads the whole file, handing each block to `take`.
template <typename Take>
void ReadBlocks(int fd, std::string_view dosName, Take take) {
  // One heap buffer serves the whole file, so the view given to `take` holds only until `take`
  // returns; a handler that needs the bytes later must copy them. With full reads, a file of
  // 150000 bytes arrives as 65536, 65536 and 18928 bytes, then a read of 0 ends the loop. An empty
  // file never calls `take`.
  const auto block = std::make_unique<char[]>(kBlockSize);
  for (;;) {
    const ssize_t got = ops::Read(fd, block.get(), kBlockSize);
    // StopFor does not return, so the cast below never sees a negative count.
    if (got < 0) ops::StopFor(errno, false, "cannot read", dosName);
    if (got == 0) return;
    take(std::string_view(block.get(), static_cast<std::size_t>(got)));
  }
}

// Errors that say a hard link cannot be made here though a copy still may: another file system,
// links not permitted or not supported, or too many links on the file already. Keep copies after
// these and stops for all others, such as a name that exists.
bool LinkRefused(int error) {
  return error == EXDEV || error == EPERM || error == EMLINK || error == EOPNOTSUPP;
}

// Opens the entry `name` of `directory` for reading, never following a
// link nor waiting on a FIFO; anything but a regular file is run-time
// error 5 "(not a regular file)" for `dosName`.
Descriptor OpenRegularAt(const ops::OpenDirectory& directory, const std::string& name,
                         const std::string& dosName) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer before its type could be tested;
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  Descriptor file(ops::OpenAt(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  struct stat info {};
  // A link (ELOOP), a socket or a device without its driver (ENXIO) and, on
  // Windows, a directory (EISDIR) refuse the open itself.
  if (!file.IsOpen() && errno != ELOOP && errno != ENXIO && errno != EISDIR) {
    ops::StopFor(errno, false, "cannot open", dosName);
  }
  // The type is asked of the open descriptor, not of the name, so the entry tested is the one that
  // will be read even if the name is changed meanwhile.
  if (file.IsOpen() && ops::DescriptorStatus(file.get(), info) != 0) {
    ops::StopFor(errno, false, "cannot open", dosName);
  }
  // Covers both ways to be refused: the three errors let through above, where `info` was never
  // filled, and an entry that opened but is of another type.
  if (!file.IsOpen() || !S_ISREG(info.st_mode)) {
    RuntimeErrorStopBecause(kAccessDenied, "cannot open", dosName, kNotRegular);
  }
  return file;
}

// The stop for a directory that cannot be held: a link or another entry
// where a real directory must be is refused (5), else the system's reason.
[[noreturn]] void StopForDirectory(int error, std::string_view dosName) {
  if (error == ELOOP) RuntimeErrorStopBecause(kAccessDenied, "cannot open", dosName, "a link");
  if (error == ENOTDIR)
    RuntimeErrorStopBecause(kAccessDenied, "cannot open", dosName, "not a directory");
  ops::StopFor(error, false, "cannot open", dosName);
}

}  // namespace

// ---------------------------------------------------------------- directories

KeptDirectory::KeptDirectory(ops::HeldDirectory held, std::string dosName)
    : held_(std::move(held)), dosName_(std::move(dosName)) {}

// The source is left with an empty HeldDirectory, so that its destructor does not release the
// directory this object now holds.
KeptDirectory::KeptDirectory(KeptDirectory&& other) noexcept
    : held_(std::exchange(other.held_, {})), dosName_(std::move(other.dosName_)) {}

KeptDirectory& KeptDirectory::operator=(KeptDirectory&& other) noexcept {
  // Without this test a self-assignment would release the directory and then go on holding it.
  if (this != &other) {
    ops::ReleaseDirectory(held_);
    held_ = std::exchange(other.held_, {});
    dosName_ = std::move(other.dosName_);
  }
  return *this;
}

KeptDirectory::~KeptDirectory() { ops::ReleaseDirectory(held_); }

// Returns nothing only when `create` is false and the directory or its parent is missing. Only the
// last directory of the path is ever made, so with `create` a missing parent is a stop. `created`
// may be null; otherwise it is true only if this call made the directory.
std::optional<KeptDirectory> KeptDirectory::Open(const std::string& hostPath, std::string dosName,
                                                 bool create, bool* created) {
  if (created != nullptr) *created = false;
  // Its parent is reached from inside the drives, one directory at a time,
  // as the message files are: however long the path, whatever is swapped.
  const ops::WalkedEntry place = ops::WalkTo(hostPath, ops::MappedRoots(), false);
  if (place.outside) {
    RuntimeErrorStopBecause(kAccessDenied, "cannot open", dosName, ops::kOutsideDrives);
  }
  if ((place.error == ENOENT || place.error == ENOTDIR) && !create) return std::nullopt;
  if (place.error == ENOENT || place.error == ENOTDIR) {
    RuntimeErrorStop(kPathNotFound, "cannot create", dosName, place.error);
  }
  if (place.error != 0) StopForDirectory(place.error, dosName);
  const ops::HeldDirectory parent = ops::ViewOf(*place.directory);
  ops::HeldDirectory held;
  if (ops::HoldDirectoryAt(parent, place.name, held) == 0) {
    return KeptDirectory(std::move(held), dosName);
  }
  // Only a missing entry leads on to the creation; a link or a file under that name stops here,
  // whatever `create` says.
  if (errno != ENOENT) StopForDirectory(errno, dosName);
  if (!create) return std::nullopt;
  // Another process may make the directory between the failed hold and this call. EEXIST is
  // therefore accepted, `created` stays false, and the second hold below decides whether the entry
  // is a real directory.
  if (ops::MakeDirectoryAt(parent, place.name) == 0) {
    if (created != nullptr) *created = true;
    // The new directory is an entry of its parent.
    const int error = ops::SyncOpenDirectory(*place.directory);
    if (error != 0) ops::StopFor(error, true, "cannot write", dosName);
  } else if (errno != EEXIST) {
    // Saved first, since the calls that build the arguments may change errno.
    const int error = errno;
    RuntimeErrorStop(ops::OpenFailureCode(error, hostPath, true), "cannot create", dosName, error);
  }
  if (ops::HoldDirectoryAt(parent, place.name, held) != 0) StopForDirectory(errno, dosName);
  return KeptDirectory(std::move(held), dosName);
}

// Milder than Open: a link or a plain file under `name` counts as no folder and gives nothing,
// where Open would stop.
std::optional<KeptDirectory> KeptDirectory::Folder(std::string_view name) const {
  ops::HeldDirectory held;
  if (ops::HoldDirectoryAt(held_, name, held) == 0) {
    return KeptDirectory(std::move(held), DosNameOf(name));
  }
  if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return std::nullopt;
  ops::StopFor(errno, false, "cannot open", DosNameOf(name));
}

// Gives nothing if the name is taken by any entry, so a folder returned was made by this call. Its
// entry in this directory is not synced here, as Open does for its own; that takes a Flush of this
// directory.
std::optional<KeptDirectory> KeptDirectory::NewFolder(std::string_view name) const {
  if (ops::MakeDirectoryAt(held_, name) != 0) {
    if (errno == EEXIST) return std::nullopt;
    ops::StopFor(errno, true, "cannot create", DosNameOf(name));
  }
  ops::HeldDirectory held;
  if (ops::HoldDirectoryAt(held_, name, held) != 0) StopForDirectory(errno, DosNameOf(name));
  return KeptDirectory(std::move(held), DosNameOf(name));
}

std::vector<ListedEntry> KeptDirectory::Entries() const {
  std::vector<ListedEntry> entries;
  if (ops::ListEntries(held_, entries) != 0) ops::StopFor(errno, false, "cannot read", dosName_);
  return entries;
}

std::string KeptDirectory::DosNameOf(std::string_view name) const {
  return dosName_ + "\\" + std::string(name);
}

std::string KeptDirectory::HostPathOf(std::string_view name) const {
  return held_.path + "/" + std::string(name);
}

// ---------------------------------------------------------------- files in it

bool KeptDirectory::Keep(const std::string& from, std::string_view name) const {
  // The file is linked from the directory the replace works in, reached
  // from inside the drives as it was (the same descriptor within a run).
  const ops::WalkedEntry place = ops::WalkTo(from, ops::MappedRoots(), false);
  if (place.outside) {
    RuntimeErrorStopBecause(kAccessDenied, "cannot create", DosNameOf(name), ops::kOutsideDrives);
  }
  if (place.error != 0) ops::StopFor(place.error, false, "cannot open", DosNameOf(name));
  // False means that `name` and the original are one file with two names, so a write in place to
  // either shows in both; true, at the end, means a separate copy.
  if (ops::LinkInto(*place.directory, place.name, held_, name) == 0) return false;
  if (!LinkRefused(errno)) ops::StopFor(errno, true, "cannot create", DosNameOf(name));

  // The copy reads the file through the same directory, never by its path
  // again: a directory swapped for a link meanwhile changes nothing.
  Descriptor source(OpenRegularAt(*place.directory, place.name, DosNameOf(name)));
  // O_EXCL makes the copy fail on an existing entry, as the link does, so neither way overwrites a
  // file kept before.
  Descriptor copy(ops::OpenAt(held_, name, O_WRONLY | O_CREAT | O_EXCL, 0600));
  if (!copy.IsOpen()) ops::StopFor(errno, true, "cannot create", DosNameOf(name));
  ReadBlocks(source.get(), DosNameOf(name), [&](std::string_view bytes) {
    if (!ops::WriteAll(copy.get(), bytes.data(), bytes.size())) {
      ops::StopFor(errno, true, "cannot write", DosNameOf(name));
    }
  });
  // A link writes no file data, but the copy does, and it must be on disk before Keep returns. The
  // new name is made durable by Flush, in both cases.
  if (ops::Sync(copy.get()) != 0) ops::StopFor(errno, true, "cannot write", DosNameOf(name));
  return true;
}

// Returns -1 only for a missing entry; any other failure stops. `info` describes the opened file
// and has meaning only when a descriptor is returned, which the caller must close.
int KeptDirectory::OpenEntry(std::string_view name, struct stat& info) const {
  Descriptor file(ops::OpenAt(held_, name, O_RDONLY));
  if (!file.IsOpen()) {
    if (errno == ENOENT) return -1;
    // A link is never followed; Windows refuses to open a directory (EISDIR).
    if (errno == ELOOP || errno == EISDIR)
      RuntimeErrorStopBecause(kAccessDenied, "cannot open", DosNameOf(name), kNotRegular);
    ops::StopFor(errno, false, "cannot open", DosNameOf(name));
  }
  if (ops::Status(file.get(), info) != 0)
    ops::StopFor(errno, false, "cannot open", DosNameOf(name));
  if (!S_ISREG(info.st_mode)) {
    RuntimeErrorStopBecause(kAccessDenied, "cannot open", DosNameOf(name), kNotRegular);
  }
  // Release gives the descriptor up, or the destructor of `file` would close it on return.
  return file.Release();
}

std::optional<std::string> KeptDirectory::Read(std::string_view name, std::uint64_t limit,
                                               std::string_view tooLarge) const {
  struct stat info {};
  Descriptor file(OpenEntry(name, info));
  if (!file.IsOpen()) return std::nullopt;
  const auto tooBig = [&](std::uint64_t size) {
    if (size > limit)
      RuntimeErrorStopBecause(kDiskReadError, "cannot read", DosNameOf(name), tooLarge);
  };
  // Refuses a large file before any of it is read. With a limit of 100, a size of 100 passes and
  // 101 stops.
  tooBig(static_cast<std::uint64_t>(info.st_size));
  std::string contents;
  ReadBlocks(file.get(), DosNameOf(name), [&](std::string_view bytes) {
    contents.append(bytes);
    // Tested again after each block because the file may have grown since its status was taken; at
    // most one block beyond the limit is ever held.
    tooBig(contents.size());
  });
  return contents;
}

std::optional<std::uint64_t> KeptDirectory::HashOf(std::string_view name) const {
  struct stat info {};
  Descriptor file(OpenEntry(name, info));
  if (!file.IsOpen()) return std::nullopt;
  ContentHash hash;
  ReadBlocks(file.get(), DosNameOf(name), [&](std::string_view bytes) { hash.Add(bytes); });
  return hash.value();
}

// Compares identity, not contents: a file kept by a link matches its original while that is still
// in place, a kept copy does not, even with equal bytes. If either status cannot be had because
// the file is missing, the answer is false.
bool KeptDirectory::IsSameFile(std::string_view name, const std::string& hostPath) const {
  struct stat kept {
  }, there{};
  Descriptor file(OpenEntry(name, kept));
  if (!file.IsOpen() || ops::PathStatus(hostPath, there) != 0) return false;
  const FileIdentity a = ops::IdentityOf(kept), b = ops::IdentityOf(there);
  // Inode numbers are unique only within one device, so both must agree.
  return a.device == b.device && a.inode == b.inode;
}

// The file must be new: an existing entry of that name is a stop, never appended to or emptied.
// The AppendFile returned owns the descriptor.
AppendFile KeptDirectory::NewAppendFile(std::string_view name) const {
  const int fd = ops::OpenAt(held_, name, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    const int error = errno;
    RuntimeErrorStop(ops::OpenFailureCode(error, HostPathOf(name), true), "cannot create",
                     DosNameOf(name), error);
  }
  return AppendFile(fd, DosNameOf(name));
}

void KeptDirectory::Remove(std::string_view name) const {
  // A missing entry counts as removed, so a removal can be repeated after an interrupted one.
  if (ops::UnlinkAt(held_, name, false) != 0 && errno != ENOENT) {
    ops::StopFor(errno, true, "cannot delete", DosNameOf(name));
  }
}

// Nothing here empties the folder first; its entries are for the caller to remove.
void KeptDirectory::RemoveFolder(std::string_view name) const {
  if (ops::UnlinkAt(held_, name, true) != 0 && errno != ENOENT) {
    ops::StopFor(errno, true, "cannot delete", DosNameOf(name));
  }
}

void KeptDirectory::Rename(std::string_view from, std::string_view to) const {
  if (ops::RenameAt(held_, from, to) != 0)
    ops::StopFor(errno, true, "cannot rename", DosNameOf(from));
}

// Makes the names in this directory durable after files were kept, made, renamed or removed. It
// does not stand in for flushing file contents, which Keep does for its copies and
// AppendFile::Flush for appended bytes.
void KeptDirectory::Flush() const {
  if (ops::SyncHeldDirectory(held_) != 0) ops::StopFor(errno, true, "cannot write", dosName_);
}

// ---------------------------------------------------------------- appending

struct AppendFile::State {
  std::string dosName;
  Descriptor file;
};

AppendFile::AppendFile(int fd, std::string dosName) : state_(std::make_unique<State>()) {
  state_->dosName = std::move(dosName);
  state_->file = Descriptor(fd);
}
// Defaulted here, after State is defined, because the unique_ptr needs the complete type to delete
// it. A moved-from AppendFile has no state: Append and Flush must not be called on it.
AppendFile::AppendFile(AppendFile&&) noexcept = default;
AppendFile& AppendFile::operator=(AppendFile&&) noexcept = default;
AppendFile::~AppendFile() = default;

void AppendFile::Append(std::string_view bytes) {
  if (!ops::WriteAll(state_->file.get(), bytes.data(), bytes.size())) {
    ops::StopFor(errno, true, "cannot write", state_->dosName);
  }
}

// Appended bytes are sure to be on disk only after this returns. For a new file the name also
// needs the Flush of its KeptDirectory.
void AppendFile::Flush() {
  if (ops::SyncData(state_->file.get()) != 0) {
    ops::StopFor(errno, true, "cannot write", state_->dosName);
  }
}

// ---------------------------------------------------------------- giving back

bool KeptDirectory::GiveBack(std::string_view name, std::string_view dosName,
                             std::string_view linkRoot, const FileIdentity& expected) const {
  struct stat info {};
  Descriptor kept(OpenEntry(name, info));
  // Read and HashOf report a missing entry to the caller; here it is a stop, made before any
  // replacement is begun.
  if (!kept.IsOpen()) ops::StopFor(ENOENT, false, "cannot open", DosNameOf(name));
  ReplacementFile writer = ReplacementFile::Create(dosName, linkRoot);
  ReadBlocks(kept.get(), DosNameOf(name),
             [&](std::string_view bytes) { writer.WriteBytes(bytes); });
  writer.Prepare();
  // Tested once here and again at the swap or just before the rename.
  if (!writer.StillReplaces(expected) || !writer.Commit(&expected)) {
    // The file at `dosName` is no longer the expected one: the replacement is dropped, false tells
    // the caller, and the kept file stays as it was.
    writer.Abandon();
    return false;
  }
  return true;
}

std::optional<FingerprintedFile> FingerprintOf(std::string_view dosName) {
  struct stat info {};
  // Identity and hash come from this one open, so they cannot belong to two different files if the
  // name is replaced in between.
  Descriptor file = ops::OpenForReading(dosName, true, nullptr, &info);
  if (!file.IsOpen()) return std::nullopt;
  FingerprintedFile fingerprint;
  fingerprint.identity = ops::IdentityOf(info);
  ContentHash hash;
  ReadBlocks(file.get(), dosName, [&](std::string_view bytes) { hash.Add(bytes); });
  fingerprint.hash = hash.value();
  return fingerprint;
}

std::optional<FileVersion> ReadFileVersion(std::string_view dosName) {
  FileVersion version;
  struct stat status {};
  // Also records the host path that was opened. ReplaceUnlessChanged hands it to the replacement
  // along with the identity taken here, before the first byte is read.
  Descriptor file = ops::OpenForReading(dosName, true, &version.hostPath, &status);
  if (!file.IsOpen()) return std::nullopt;
  version.identity = ops::IdentityOf(status);
  ReadBlocks(file.get(), dosName, [&](std::string_view bytes) { version.bytes.append(bytes); });
  return version;
}

// Second half of a read, change and write: `read` must come from ReadFileVersion for the same
// `dosName`. On false nothing was replaced, and the new bytes were built from an outdated version.
bool ReplaceUnlessChanged(const FileVersion& read, std::string_view bytes, std::string_view dosName,
                          std::string_view linkRoot) {
  ReplacementFile writer = ReplacementFile::Create(dosName, linkRoot, read.hostPath);
  writer.WriteBytes(bytes);
  writer.Prepare();
  if (!writer.StillReplaces(read.identity) || !writer.Commit(&read.identity)) {
    writer.Abandon();
    return false;
  }
  return true;
}

std::string LocalDateTimeStamp() {
  const time_t now = time(nullptr);
  struct tm local {};
  // The fallback has the same form as a real stamp, so code that relies on the width still works.
  if (!LocalTimeOf(now, local)) return "19700101-000000";
  char stamp[32];
  // tm_year counts from 1900 and tm_mon from 0: year 124, month 2, day 5 at 14:07:09 gives
  // 20240305-140709. The fixed width makes stamps sort by time as text. Two calls within one
  // second give the same stamp.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return stamp;
}

}  // namespace vantrel
