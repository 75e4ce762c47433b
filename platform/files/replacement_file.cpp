// The safe replace of a file through a temporary file beside it (see
// replacement_file.h).
#include "platform/files/replacement_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/files/directory_calls.h"
#include "platform/files/directory_walk.h"
#include "platform/files/file_operations.h"
#include "platform/files/flush_together.h"
#include "platform/process/environment.h"
#include "platform/process/interrupts.h"
#include "platform/process/program_end.h"
#include "support/content_hash.h"

namespace vantrel {

namespace ops = file_operations;

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kDirectBytes = 4 * 1024;

// What comes between a temporary name's file name and ".new": "", or the
// run's own ".PID" where runs are not kept apart.
std::string& TemporaryNameSuffix() {
  static std::string suffix;
  return suffix;
}

}  // namespace

void SetTemporaryNamesUniqueToRun(bool unique) {
  TemporaryNameSuffix() = unique ? "." + std::to_string(ProcessId()) : "";
}

struct ReplacementFile::State {
  std::string dosName;
  ops::Descriptor file;
  std::string pending;
  // The directory that holds the file to replace (a link's target), opened
  // once, and the names in it of that file and of the temporary file that
  // holds the new content until Commit renames it over; the old file's
  // status when there was one.
  std::shared_ptr<const ops::OpenDirectory> directory;
  std::string name;
  std::string temporaryName;
  std::string targetPath;
  bool oldExists = false;
  struct stat old {};
  ops::Creation creation;  // how the temporary file is made
  ContentHash written;  // of every byte flushed so far
  // The slot of the signal handler's table (platform/process/interrupts.h)
  // and the stage it knows; whether the report counts once in place.
  int slot = -1;
  ReplacementStage stage = ReplacementStage::kWritten;
  bool countsAsWork = false;
  bool completed = false;  // every byte written, the attributes taken over

  // What a handler would do, done here for an end thrown midway: a new
  // version swapped in unchecked goes back out, the temporary file goes.
  ~State() {
    file.Close();
    const bool leave = stage == ReplacementStage::kSwapped &&
                       ops::ExchangeQuietlyAt(*directory, temporaryName, name) != 0;
    if (!temporaryName.empty() && !leave) ops::RemoveQuietlyAt(*directory, temporaryName);
    ForgetReplacement(slot);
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

  // The directory the file lives in, reached from inside the drives.
  void Place(const ops::WalkedEntry& place, std::string_view refusal) {
    if (place.outside) {
      if (refusal.empty()) RuntimeErrorStop(kAccessDenied, "cannot replace", dosName);
      RuntimeErrorStopBecause(kAccessDenied, "cannot replace", dosName, refusal);
    }
    // A directory missing on the way is where the file cannot be created;
    // any other failure to get there is a failing look at the old file.
    if (place.error == ENOENT || place.error == ENOTDIR) {
      RuntimeErrorStop(kPathNotFound, "cannot create", dosName, place.error);
    }
    if (place.error != 0) ops::StopFor(place.error, false, "cannot replace", dosName);
    directory = place.directory;
    name = place.name;
  }

  // What stands there now decides where the new file goes and what it may
  // be: a link's target is replaced in its own directory and the link kept,
  // when it lies inside `linkRoot`; a FIFO, a device or a socket is no file
  // to replace.
  void LookAtTarget(std::string_view linkRoot, const struct stat* asOpened) {
    Place(ops::WalkTo(targetPath, ops::MappedRoots(), false), ops::kOutsideDrives);
    if (asOpened != nullptr) {
      old = *asOpened;
      oldExists = true;
      return;
    }
    if (ops::StatusAt(*directory, name, old) != 0) {
      if (errno != ENOENT) ops::StopFor(errno, false, "cannot replace", dosName);
      return;
    }
    if (S_ISLNK(old.st_mode)) {
      const ops::Resolved root = linkRoot.empty() ? ops::Resolved{} : ops::Resolve(linkRoot);
      if (!root.hostPath) RuntimeErrorStop(kAccessDenied, "cannot replace", dosName);
      Place(ops::WalkTo(targetPath, {*root.hostPath}, true), "");
      if (ops::StatusAt(*directory, name, old) != 0) {
        ops::StopFor(errno, false, "cannot replace", dosName);
      }
      targetPath = directory->Join(name);
    }
    if (!S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) {
      RuntimeErrorStopBecause(kAccessDenied, "cannot replace", dosName, ops::kNotRegularFile);
    }
    oldExists = true;
  }

  // The temporary name's DOS name, for the errors that concern it.
  std::string TemporaryDosName(const std::string& temporary) const {
    const std::size_t separator = dosName.find_last_of("\\/:");
    return (separator == std::string::npos ? "" : dosName.substr(0, separator + 1)) + temporary;
  }

  // A leftover under the temporary name is moved aside where the caller
  // keeps it; true when it was. A second name of another file is no
  // leftover of ours.
  bool MoveLeftover(const std::string& temporary, const LeftoverPlace& leftoverPlace) {
    struct stat entry {};
    if (!leftoverPlace || ops::StatusAt(*directory, temporary, entry) != 0 ||
        !S_ISREG(entry.st_mode) || entry.st_nlink != 1) {
      return false;
    }
    const LeftoverTarget place = leftoverPlace(name);
    if (place.folder == nullptr) return false;
    if (ops::RenameInto(*directory, temporary, *place.folder, place.name) != 0) {
      ops::StopFor(errno, true, "cannot rename", TemporaryDosName(temporary));
    }
    return true;
  }

  // One fixed temporary name per file: a run killed while writing it leaves
  // it behind, and the next run that rewrites the file moves it into its
  // run's folder (or, keeping nothing, removes it) first. Whatever else
  // stands under that name (a directory, a FIFO) is named in the error; a
  // link or a second name of another file planted there is removed, never
  // opened, and the new file must be created afresh.
  void CreateTemporaryFile(const LeftoverPlace& leftoverPlace) {
    const std::string temporary = ".vantrel-" + name + TemporaryNameSuffix() + ".new";
    creation = ops::CreationFor(*directory, oldExists ? &old : nullptr);
    // Creating with O_EXCL opens nothing that is there already; only when
    // something is (EEXIST) is it removed and the file created once more.
    if (!CreateFresh(temporary) && errno == EEXIST) {
      if (!MoveLeftover(temporary, leftoverPlace) && ops::UnlinkAt(*directory, temporary) != 0 &&
          errno != ENOENT) {
        const int error = errno;
        RuntimeErrorStop(RuntimeErrorCodeFor(error, true), "cannot create",
                         TemporaryDosName(temporary), error);
      }
      CreateFresh(temporary);
    }
    if (!file.IsOpen()) {
      const int error = errno;
      // Nothing of ours is there to remove.
      RuntimeErrorStop(ops::OpenFailureCode(error, targetPath, true), "cannot create", dosName,
                       error);
    }
  }

  // The file created and known to the signal handler in one step, so that
  // no signal finds it unknown (or finds a leftover known as ours).
  bool CreateFresh(const std::string& temporary) {
    InterruptsHeld held;
    file = ops::Descriptor(ops::OpenAt(*directory, temporary, kCreateFlags, creation.mode));
    if (!file.IsOpen()) return false;
    temporaryName = temporary;
    slot = NoteReplacementUnderWay(directory->fd.get(), directory->path, name, temporary);
    return true;
  }

  // Gives the new file the old one's owner, group and permission bits (or,
  // for a new file, those of a file created here). The temporary file is
  // made 0600 unless it is sure to have the old owner and group, so a step
  // that may not be taken leaves it narrower, never wider, than the old file.
  void TakeOverAttributes() {
    const int error =
        ops::TakeOverAttributes(file.get(), targetPath, oldExists ? &old : nullptr, creation);
    if (error != 0) ops::StopFor(error, true, "cannot write", dosName);
  }

  void SyncDirectory() {
    const int error = ops::SyncOpenDirectory(*directory);
    if (error != 0) ops::StopFor(error, true, "cannot write", dosName);
  }

  // The name holds the version `read` still: what the change test asks
  // (`sameContent`: after a link or an exchange, which move the change time).
  bool Holds(const std::string& entry, const FileIdentity& read, bool sameContent) {
    struct stat now {};
    if (ops::CheckStatusAt(*directory, entry, now) != 0) {
      if (errno == ENOENT) return false;
      ops::StopFor(errno, false, "cannot replace", dosName);
    }
    return sameContent ? SameContent(ops::IdentityOf(now), read) : ops::IdentityOf(now) == read;
  }

  // Nothing stands under the temporary name any more.
  void Done() {
    temporaryName.clear();
    ForgetReplacement(slot);
    slot = -1;
  }

  // A step the signal handler must know of, made with the signals held.
  void Reached(ReplacementStage reached) {
    stage = reached;
    SetReplacementStage(slot, reached);
    // The new version is in place: the report counts as rewritten from here.
    if (reached == ReplacementStage::kInPlace && countsAsWork) CountInterruptWorkDone();
  }

  // The new file swapped in, and what came out checked to be the version
  // `read`, else swapped straight back: 1 when it stands, 0 when it went
  // back, -1 when the file system offers no exchange. With the signals held.
  int SwapIn(const FileIdentity& read) {
    if (ops::ExchangeAt(*directory, temporaryName, name) != 0) {
      if (errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) return -1;
      ops::StopFor(errno, true, "cannot replace", dosName);
    }
    Reached(ReplacementStage::kSwapped);
    if (!Holds(temporaryName, read, true)) {
      if (ops::ExchangeAt(*directory, temporaryName, name) != 0) {
        ops::StopFor(errno, true, "cannot replace", dosName);
      }
      Reached(ReplacementStage::kWritten);
      return 0;
    }
    Reached(ReplacementStage::kInPlace);
    return 1;
  }

  static constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
};

ReplacementFile::ReplacementFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
ReplacementFile::ReplacementFile(ReplacementFile&&) noexcept = default;
ReplacementFile& ReplacementFile::operator=(ReplacementFile&&) noexcept = default;
ReplacementFile::~ReplacementFile() = default;

ReplacementFile ReplacementFile::Create(std::string_view dosName, std::string_view linkRoot,
                                        std::optional<std::string> hostPath,
                                        const LeftoverPlace& leftoverPlace,
                                        const struct stat* asOpened) {
  auto state = std::make_unique<State>();
  state->dosName = dosName;
  if (hostPath) {
    state->targetPath = std::move(*hostPath);
  } else {
    const ops::Resolved resolved = ops::Resolve(dosName);
    if (!resolved.hostPath) RuntimeErrorStop(resolved.failureCode, "cannot create", dosName);
    state->targetPath = *resolved.hostPath;
  }
  state->LookAtTarget(linkRoot, asOpened);
  state->CreateTemporaryFile(leftoverPlace);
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

void ReplacementFile::Complete() {
  if (!state_ || !state_->file.IsOpen() || state_->completed) return;
  State& s = *state_;
  s.Flush();
  // Attributes first, so that the flush carries them to disk with the
  // content before the rename makes the file the message.
  s.TakeOverAttributes();
  s.completed = true;
  // A batch holds many of these until its commit: the buffer goes now.
  std::string().swap(s.pending);
}

void ReplacementFile::Prepare() { PrepareTogether({this}); }

void ReplacementFile::PrepareTogether(const std::vector<ReplacementFile*>& files) {
  std::vector<int> fds;
  for (ReplacementFile* file : files) {
    file->Complete();
    const bool open = file->state_ && file->state_->file.IsOpen();
    fds.push_back(open ? file->state_->file.get() : -1);
  }
  const std::vector<int> errors = ops::SyncTogether(fds);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (fds[i] < 0) continue;
    State& s = *files[i]->state_;
    if (errors[i] != 0) ops::StopFor(errors[i], true, "cannot write", s.dosName);
    if (s.file.Close() != 0) ops::StopFor(errno, true, "cannot write", s.dosName);
  }
}

bool ReplacementFile::StillReplaces(const FileIdentity& read) {
  if (!state_) return true;
  return state_->Holds(state_->name, read, false);
}

bool ReplacementFile::Commit(const FileIdentity* read) {
  if (!state_ || state_->temporaryName.empty()) return true;
  Prepare();
  if (!PutInPlace(read)) return false;
  FlushDirectory();
  return true;
}

bool ReplacementFile::PutInPlace(const FileIdentity* read) {
  if (!state_ || state_->temporaryName.empty()) return true;
  State& s = *state_;
  // The test's hook comes before the hold: a run held there can be stopped.
  ops::CallOperationHook("rename", s.directory->Join(s.name));
  bool swappedIn = false;
  {
    // From the swap (or the rename) to the stage the handler knows, no
    // signal comes between: it finds the old version in place and the new
    // one under the temporary name, or the new one in place.
    InterruptsHeld held;
    if (read != nullptr && s.oldExists) {
      const int swapped = s.SwapIn(*read);
      if (swapped == 0) return false;
      // No exchange here: the test just before the rename.
      if (swapped < 0 && !s.Holds(s.name, *read, true)) return false;
      swappedIn = swapped > 0;
    }
    if (!swappedIn) {
      if (ops::RenameAt(*s.directory, s.temporaryName, s.name) != 0) {
        ops::StopFor(errno, true, "cannot replace", s.dosName);
      }
      s.Reached(ReplacementStage::kInPlace);
    }
  }
  // The old version swapped out is kept under the run's folder (a second
  // name of it); this name of it goes.
  if (swappedIn && ops::UnlinkAt(*s.directory, s.temporaryName) != 0 && errno != ENOENT) {
    ops::StopFor(errno, true, "cannot replace", s.dosName);
  }
  s.Done();
  return true;
}

void ReplacementFile::FlushDirectory() {
  if (state_) state_->SyncDirectory();
}

bool ReplacementFile::SameDirectoryAs(const ReplacementFile& other) const {
  return state_ && other.state_ && state_->directory == other.state_->directory;
}

void ReplacementFile::CountAsWork() {
  if (state_) state_->countsAsWork = true;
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
