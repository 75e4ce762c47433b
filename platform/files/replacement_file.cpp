// The safe replace of a file through a temporary file beside it (see
// replacement_file.h).
#include "platform/files/replacement_file.h"

#include <errno.h>
#include <sys/stat.h>

#include "platform/files/file_operations.h"
#include "platform/process/interrupts.h"
#include "platform/process/program_end.h"
#include "support/content_hash.h"

namespace vantrel {

namespace ops = file_operations;

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kDirectBytes = 4 * 1024;

}  // namespace

struct ReplacementFile::State {
  std::string dosName;
  ops::Descriptor file;
  std::string pending;
  // The file to replace (a link's target), the old file's status when there
  // was one, and the temporary file that holds the new content until Commit
  // renames it over.
  std::string targetPath;
  bool oldExists = false;
  struct stat old {};
  std::string temporaryPath;
  ContentHash written;  // of every byte flushed so far

  ~State() {
    file.Close();
    if (!temporaryPath.empty()) {
      ops::RemoveQuietly(temporaryPath);
      ClearInterruptTemporaryFile();
    }
  }

  void Flush() {
    if (pending.empty()) return;
    WriteOut(pending);
    pending.clear();
  }

  void WriteOut(std::string_view bytes) {
    written.Add(bytes);
    if (!ops::WriteAll(file.get(), bytes.data(), bytes.size())) {
      ops::StopFor(errno, true, "cannot write", dosName);
    }
  }

  // What stands there now decides where the new file goes and what it may
  // be: a link's target is replaced in its own directory and the link kept;
  // a FIFO, a device or a socket is no file to replace.
  void LookAtTarget(std::string_view linkRoot) {
    if (ops::LinkStatus(targetPath, old) == 0) {
      if (S_ISLNK(old.st_mode)) {
        targetPath = ops::LinkTargetInside(targetPath, linkRoot, dosName);
        if (ops::PathStatus(targetPath, old) != 0) {
          ops::StopFor(errno, false, "cannot replace", dosName);
        }
      }
      if (!S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) {
        RuntimeErrorStop(kAccessDenied, "cannot replace", dosName);
      }
      oldExists = true;
    } else if (errno != ENOENT) {
      ops::StopFor(errno, false, "cannot replace", dosName);
    }
  }

  // One fixed temporary name per file: a run killed while writing it leaves
  // it behind, and the next run that rewrites the file removes it first.
  // Whatever stands under that name (a leftover, or a link or a second name
  // of another file planted there) is removed, never opened, and the new
  // file must be created afresh.
  void CreateTemporaryFile() {
    const std::string& target = targetPath;
    const std::string temporary =
        ops::ParentOf(target) + "/.vantrel-" + target.substr(target.find_last_of('/') + 1) + ".new";
    SetInterruptTemporaryFile(temporary);
    temporaryPath = temporary;
    // Creating with O_EXCL opens nothing that is there already; only when
    // something is (EEXIST) is it removed and the file created once more.
    file = ops::Descriptor(ops::CreateTemporary(temporary));
    if (!file.IsOpen() && errno == EEXIST) {
      if (ops::Unlink(temporary) != 0 && errno != ENOENT) {
        const int error = errno;
        RuntimeErrorStop(ops::OpenFailureCode(error, target, true), "cannot create", dosName,
                         error);
      }
      file = ops::Descriptor(ops::CreateTemporary(temporary));
    }
    if (!file.IsOpen()) {
      const int error = errno;
      // Nothing of ours is there to remove.
      temporaryPath.clear();
      ClearInterruptTemporaryFile();
      RuntimeErrorStop(ops::OpenFailureCode(error, target, true), "cannot create", dosName, error);
    }
  }

  // Gives the new file the old one's owner, group and permission bits (or,
  // for a new file, those of a file created here). The temporary file is
  // made 0600, so a step that may not be taken leaves it narrower, never
  // wider, than the old file.
  void TakeOverAttributes() {
    const int error = ops::TakeOverAttributes(file.get(), targetPath, oldExists ? &old : nullptr);
    if (error != 0) ops::StopFor(error, true, "cannot write", dosName);
  }

  void SyncDirectory() {
    const int error = ops::SyncDirectory(ops::ParentOf(targetPath));
    if (error != 0) ops::StopFor(error, true, "cannot write", dosName);
  }
};

ReplacementFile::ReplacementFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
ReplacementFile::ReplacementFile(ReplacementFile&&) noexcept = default;
ReplacementFile& ReplacementFile::operator=(ReplacementFile&&) noexcept = default;
ReplacementFile::~ReplacementFile() = default;

ReplacementFile ReplacementFile::Create(std::string_view dosName, std::string_view linkRoot,
                                        std::optional<std::string> hostPath) {
  auto state = std::make_unique<State>();
  state->dosName = dosName;
  if (hostPath) {
    state->targetPath = std::move(*hostPath);
  } else {
    const ops::Resolved resolved = ops::Resolve(dosName);
    if (!resolved.hostPath) RuntimeErrorStop(resolved.failureCode, "cannot create", dosName);
    state->targetPath = *resolved.hostPath;
  }
  state->LookAtTarget(linkRoot);
  state->CreateTemporaryFile();
  return ReplacementFile(std::move(state));
}

void ReplacementFile::WriteLine(std::string_view line) {
  if (!state_ || !state_->file.IsOpen()) return;
  State& s = *state_;
  s.pending.append(line);
  s.pending.append("\r\n");
  if (s.pending.size() >= kBufferSize) s.Flush();
}

void ReplacementFile::WriteBytes(std::string_view bytes) {
  if (!state_ || !state_->file.IsOpen()) return;
  State& s = *state_;
  // A whole text handed over at once (a message held in memory) goes out
  // as it is, in one write, not through the buffer.
  if (s.pending.empty() && bytes.size() >= kDirectBytes) {
    s.WriteOut(bytes);
    return;
  }
  s.pending.append(bytes);
  if (s.pending.size() >= kBufferSize) s.Flush();
}

void ReplacementFile::Prepare() {
  if (!state_ || !state_->file.IsOpen()) return;
  State& s = *state_;
  s.Flush();
  // Attributes first, so that the flush carries them to disk with the
  // content before the rename makes the file the message.
  s.TakeOverAttributes();
  if (ops::Sync(s.file.get()) != 0) ops::StopFor(errno, true, "cannot write", s.dosName);
  if (s.file.Close() != 0) ops::StopFor(errno, true, "cannot write", s.dosName);
}

bool ReplacementFile::StillReplaces(const FileIdentity& read) {
  if (!state_) return true;
  State& s = *state_;
  struct stat now {};
  if (ops::CheckStatus(s.targetPath, now) != 0) {
    if (errno == ENOENT) return false;
    ops::StopFor(errno, false, "cannot replace", s.dosName);
  }
  return ops::IdentityOf(now) == read;
}

void ReplacementFile::Commit() {
  if (!state_ || state_->temporaryPath.empty()) return;
  State& s = *state_;
  Prepare();
  if (ops::Rename(s.temporaryPath, s.targetPath) != 0) {
    const int error = errno;
    RuntimeErrorStop(RuntimeErrorCodeFor(error, true), "cannot replace", s.dosName, error);
  }
  NoteInterruptRenameMade();
  s.temporaryPath.clear();
  ClearInterruptTemporaryFile();
  s.SyncDirectory();
}

void ReplacementFile::Abandon() {
  state_.reset();  // the state closes the file and removes the temporary one
}

const std::string& ReplacementFile::TargetPath() const { return state_->targetPath; }

std::uint64_t ReplacementFile::WrittenHash() const {
  ContentHash hash = state_->written;
  hash.Add(state_->pending);
  return hash.value();
}

}  // namespace vantrel
