// The file services behind the kept originals (see kept_files.h).
#include "platform/files/kept_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>

#include "platform/files/directory_walk.h"
#include "platform/files/dos_names.h"
#include "platform/files/file_operations.h"
#include "platform/files/replacement_file.h"
#include "platform/process/clock.h"
#include "platform/process/program_end.h"
#include "support/content_hash.h"

namespace vantrel {

namespace ops = file_operations;
using ops::Descriptor;

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// Opens for reading; -1 when there is no file to open.
int OpenToRead(const std::string& hostPath, std::string_view dosName) {
  const int fd = ops::Open(hostPath, O_RDONLY);
  if (fd < 0 && !ops::IsCannotOpen(errno)) ops::StopFor(errno, false, "cannot open", dosName);
  return fd;
}

// Reads the whole file, handing each block to `take`.
template <typename Take>
void ReadBlocks(int fd, std::string_view dosName, Take take) {
  const auto block = std::make_unique<char[]>(kBlockSize);
  for (;;) {
    const ssize_t got = ops::Read(fd, block.get(), kBlockSize);
    if (got < 0) ops::StopFor(errno, false, "cannot read", dosName);
    if (got == 0) return;
    take(std::string_view(block.get(), static_cast<std::size_t>(got)));
  }
}

bool LinkRefused(int error) {
  return error == EXDEV || error == EPERM || error == EMLINK || error == EOPNOTSUPP;
}

}  // namespace

std::vector<std::string> NamesInDirectory(const std::string& hostDirectory) {
  // A host path, not a DOS name: on Windows its drive letter is the real one.
  std::vector<std::string> names;
  ops::DirectoryListing listing(hostDirectory);
  while (const std::string* name = listing.Next()) names.push_back(*name);
  return names;
}

bool CreateDirectory(const std::string& hostPath, std::string_view dosName) {
  if (ops::MakeDirectory(hostPath) == 0) return true;
  if (errno == EEXIST) return false;
  const int error = errno;
  RuntimeErrorStop(ops::OpenFailureCode(error, hostPath, true), "cannot create", dosName, error);
}

KeptFile KeepFile(const std::string& from, const std::string& to, std::uint64_t readHash,
                  std::string_view dosName) {
  KeptFile kept;
  // The file is linked from the directory the replace works in, reached
  // from inside the drives as it was (the same descriptor within a run).
  const ops::WalkedEntry place = ops::WalkTo(from, ops::MappedRoots(), true);
  if (place.outside) {
    RuntimeErrorStopBecause(kAccessDenied, "cannot create", dosName, ops::kOutsideDrives);
  }
  if (place.error != 0) ops::StopFor(place.error, false, "cannot open", dosName);
  if (ops::LinkToPath(*place.directory, place.name, to) == 0) {
    kept.hash = readHash;
    return kept;
  }
  if (!LinkRefused(errno)) ops::StopFor(errno, true, "cannot create", dosName);

  Descriptor source(OpenToRead(from, dosName));
  if (!source.IsOpen()) ops::StopFor(errno, false, "cannot open", dosName);
  Descriptor copy(ops::CreateNew(to, 0600));
  if (!copy.IsOpen()) ops::StopFor(errno, true, "cannot create", dosName);
  ContentHash hash;
  ReadBlocks(source.get(), dosName, [&](std::string_view bytes) {
    hash.Add(bytes);
    if (!ops::WriteAll(copy.get(), bytes.data(), bytes.size())) {
      ops::StopFor(errno, true, "cannot write", dosName);
    }
  });
  kept.copied = true;
  kept.hash = hash.value();
  return kept;
}

std::optional<std::uint64_t> HashOfFile(const std::string& hostPath, std::string_view dosName) {
  Descriptor file(OpenToRead(hostPath, dosName));
  if (!file.IsOpen()) return std::nullopt;
  ContentHash hash;
  ReadBlocks(file.get(), dosName, [&](std::string_view bytes) { hash.Add(bytes); });
  return hash.value();
}

std::optional<std::string> ReadWholeFile(const std::string& hostPath, std::string_view dosName) {
  Descriptor file(OpenToRead(hostPath, dosName));
  if (!file.IsOpen()) return std::nullopt;
  std::string contents;
  ReadBlocks(file.get(), dosName, [&](std::string_view bytes) { contents.append(bytes); });
  return contents;
}

// ---------------------------------------------------------------- appending

struct AppendFile::State {
  std::string dosName;
  Descriptor file;
};

AppendFile::AppendFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
AppendFile::AppendFile(AppendFile&&) noexcept = default;
AppendFile& AppendFile::operator=(AppendFile&&) noexcept = default;
AppendFile::~AppendFile() = default;

AppendFile AppendFile::Create(const std::string& hostPath, std::string_view dosName) {
  auto state = std::make_unique<State>();
  state->dosName = dosName;
  state->file = Descriptor(ops::CreateNew(hostPath, 0666));
  if (!state->file.IsOpen()) {
    const int error = errno;
    RuntimeErrorStop(ops::OpenFailureCode(error, hostPath, true), "cannot create", dosName, error);
  }
  return AppendFile(std::move(state));
}

void AppendFile::Append(std::string_view bytes) {
  if (!ops::WriteAll(state_->file.get(), bytes.data(), bytes.size())) {
    ops::StopFor(errno, true, "cannot write", state_->dosName);
  }
}

void AppendFile::Flush() {
  if (ops::Sync(state_->file.get()) != 0) {
    ops::StopFor(errno, true, "cannot write", state_->dosName);
  }
}

// ---------------------------------------------------------------- flushing, removing

void FlushFile(const std::string& hostPath, std::string_view dosName) {
  Descriptor file(ops::Open(hostPath, O_RDONLY));
  if (!file.IsOpen()) ops::StopFor(errno, false, "cannot open", dosName);
  if (ops::Sync(file.get()) != 0) ops::StopFor(errno, true, "cannot write", dosName);
}

void FlushDirectory(const std::string& hostPath, std::string_view dosName) {
  // Some file systems cannot flush a directory, and Windows none; what was
  // done stands there.
  const int error = ops::SyncDirectory(hostPath);
  if (error != 0) ops::StopFor(error, true, "cannot write", dosName);
}

void RemoveFile(const std::string& hostPath, std::string_view dosName) {
  if (ops::Unlink(hostPath) != 0 && errno != ENOENT) {
    ops::StopFor(errno, true, "cannot delete", dosName);
  }
}

void RemoveFolder(const std::string& hostPath, std::string_view dosName) {
  for (const std::string& name : NamesInDirectory(hostPath)) {
    RemoveFile(hostPath + "/" + name, dosName);
  }
  if (ops::RemoveDirectory(hostPath) != 0 && errno != ENOENT) {
    ops::StopFor(errno, true, "cannot delete", dosName);
  }
}

void RenameEntry(const std::string& from, const std::string& to, std::string_view dosName) {
  if (ops::Rename(from, to) != 0) ops::StopFor(errno, true, "cannot rename", dosName);
}

void ReplaceWithCopyOf(const std::string& keptPath, std::string_view dosName,
                       std::string_view linkRoot) {
  Descriptor kept(OpenToRead(keptPath, dosName));
  if (!kept.IsOpen()) ops::StopFor(errno, false, "cannot open", dosName);
  ReplacementFile writer = ReplacementFile::Create(dosName, linkRoot);
  ReadBlocks(kept.get(), dosName, [&](std::string_view bytes) { writer.WriteBytes(bytes); });
  writer.Commit();
}

std::optional<FileVersion> ReadFileVersion(std::string_view dosName) {
  FileVersion version;
  struct stat status {};
  Descriptor file = ops::OpenForReading(dosName, true, &version.hostPath, &status);
  if (!file.IsOpen()) return std::nullopt;
  version.identity = ops::IdentityOf(status);
  ReadBlocks(file.get(), dosName, [&](std::string_view bytes) { version.bytes.append(bytes); });
  return version;
}

bool ReplaceUnlessChanged(const FileVersion& read, std::string_view bytes, std::string_view dosName,
                          std::string_view linkRoot) {
  ReplacementFile writer = ReplacementFile::Create(dosName, linkRoot, read.hostPath);
  writer.WriteBytes(bytes);
  writer.Prepare();
  if (!writer.StillReplaces(read.identity)) {
    writer.Abandon();
    return false;
  }
  writer.Commit();
  return true;
}

std::string LocalDateTimeStamp() {
  const time_t now = time(nullptr);
  struct tm local {};
  if (!LocalTimeOf(now, local)) return "19700101-000000";
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return stamp;
}

}  // namespace vantrel
