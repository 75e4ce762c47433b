// The safe replace of a file: the new version is written to a temporary
// file beside the old one and renamed over it only when it is complete and
// on disk, so that at every moment the name holds either the whole old
// version or the whole new one. Every message file, VANTREL.CNF and every
// file an undo gives back is replaced this way.
//
// The calling sequence:
//
//   ReplacementFile file = ReplacementFile::Create(dosName, linkRoot, ...);
//       Looks at what stands under the name now, moves aside or removes
//       whatever stands under the temporary name `.vantrel-NAME.new` beside
//       it (a leftover of a killed run, or anything planted there; never
//       opened) and creates that file afresh, readable by the owner only.
//   file.WriteLine(line);  file.WriteBytes(bytes);  ...
//       Buffered; a full buffer goes to the temporary file.
//   file.Prepare();   (or: file.Complete(), then PrepareTogether for many)
//       Optional (Commit does it): the rest written, the old file's
//       attributes taken over, the temporary file flushed and closed.
//   if (!file.StillReplaces(read)) file.Abandon();
//       Optional, the change test: the old file is still the version read
//       (the same inode, size, modification and change time).
//   if (!file.Commit(&read)) file.Abandon();
//       Puts the temporary file in place of the old one, then flushes the
//       directory. With the version read, where the file system can swap
//       two names at once (renameat2 RENAME_EXCHANGE), the new file is
//       swapped in and what came out must still be that version (inode,
//       size, modification time: the swap moves the change time), else it
//       is swapped back and nothing is replaced; elsewhere the same test is
//       made just before the rename. Commit is Prepare, PutInPlace and
//       FlushDirectory, which a caller may also make one by one.
//
// What a stop leaves (an end thrown by a failing step, the object destroyed
// or Abandon called, a signal):
//   - in Create: nothing of ours; the old file untouched;
//   - after Create, up to Commit's rename: the old file whole and no
//     temporary file (the destructor and Abandon remove it, and the handler
//     of SIGINT, SIGTERM and SIGHUP does, platform/process/interrupts.h);
//     only a kill that runs no handler, or a power loss, leaves it, and the
//     next replace of the same file moves it aside first;
//   - from the swap to its check: no signal comes between (they are held);
//     an end thrown there (a failing check) swaps the new version back out
//     and removes it, as a handler would; only a kill or a power loss
//     leaves the old version under the temporary name (it may carry the
//     host's last write: the next run moves it into its run's folder);
//   - after the check, before the old version's name is removed: the old
//     version under the temporary name, kept under the run's folder too,
//     so the destructor and a handler remove that name;
//   - after the rename: the new version in place, even when the directory
//     flush then fails and ends the run.
//
// Every step is made relative to the directory that holds the file, opened
// once from inside the mapped drives (platform/files/directory_walk.h): a
// directory swapped for a link meanwhile changes nothing.
//
// A failure ends with the run-time error stop (platform/process/program_end.h),
// naming the file by its DOS name, never the temporary file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_identity.h"

namespace vantrel {

namespace file_operations {
struct HeldDirectory;
}

// Where the run lock cannot be had (a file system that keeps no locks),
// runs are not kept apart, and each `unique` run's temporary names carry its
// process number, `.vantrel-NAME.PID.new`, so that two runs never remove
// each other's temporary files. Set by every run as it takes its lock.
void SetTemporaryNamesUniqueToRun(bool unique);

class ReplacementFile {
 public:
  // Begins a new version of an existing (or new) file. The new file gets the
  // old file's permission bits (and owner and group where allowed; never
  // wider bits: without the old group, no group bits; without the old
  // owner, the old bits as they are), or those of a file created here.
  //
  // A symbolic link is replaced through: its target gets the new version in
  // its own directory and the link stays, when the target lies inside the
  // directory `linkRoot` (a DOS name); a link pointing elsewhere, or any link
  // without a `linkRoot`, ends with run-time error 5. So do a FIFO, a device
  // and a socket ("(not a regular file)") and a directory on the way that
  // leads out of the mapped drives ("(link points outside the host's
  // drives)"); a failing look at the old file is the run-time error stop.
  // `hostPath` saves resolving the name again when the caller has just
  // opened the same file by it, and `asOpened`, that file's status when the
  // entry of its name was opened itself (no link followed), the look at it:
  // only for a caller that makes the change test (StillReplaces, or Commit
  // with the version read), which looks at the name again.
  //
  // A regular file under the temporary name (a leftover of a killed run,
  // which may hold the old version swapped out at the host's last write) is
  // moved into the held folder `leftoverPlace` gives for the file's name,
  // under the name it gives, when it gives one (no folder: it is removed).
  // The move goes from the file's directory to the folder's, each held
  // open, never by a path.
  struct LeftoverTarget {
    const file_operations::HeldDirectory* folder = nullptr;
    std::string name;
  };
  using LeftoverPlace = std::function<LeftoverTarget(std::string_view fileName)>;
  static ReplacementFile Create(std::string_view dosName, std::string_view linkRoot = {},
                                std::optional<std::string> hostPath = std::nullopt,
                                const LeftoverPlace& leftoverPlace = nullptr,
                                const struct stat* asOpened = nullptr);

  ReplacementFile(ReplacementFile&&) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) noexcept;
  ~ReplacementFile();  // before Commit: Abandon

  // The line and a CR LF.
  void WriteLine(std::string_view line);
  // Bytes as they are (no line end added).
  void WriteBytes(std::string_view bytes);
  // Every byte written and the attributes taken over, not yet flushed.
  void Complete();
  // Every step of Commit before the rename: the new file complete on disk,
  // with its attributes, but not yet in place.
  void Prepare();
  // Prepare for each of `files` (a batch), their flushes made side by side
  // (platform/files/flush_together.h); the first failure in their order
  // ends the run.
  static void PrepareTogether(const std::vector<ReplacementFile*>& files);
  // Whether the file to replace is still the version `read` (nobody has
  // changed it since it was read). A failing look is the run-time error
  // stop; a file gone is a change.
  bool StillReplaces(const FileIdentity& read);
  // Puts the new version in place of the old one; with `read`, only while
  // the old one is still that version (false: nothing was replaced).
  bool Commit(const FileIdentity* read = nullptr);
  // Commit's steps after Prepare: the swap (or the test and the rename),
  // with the signals held from it to the stage the signal handler knows;
  // then the directory's flush, which puts the rename on disk (one flush
  // serves every replacement in the same directory).
  bool PutInPlace(const FileIdentity* read);
  void FlushDirectory();
  // Whether `other` works in the same directory (one flush serves both).
  bool SameDirectoryAs(const ReplacementFile& other) const;
  // The replacement counts as a report done (platform/process/interrupts.h)
  // from the moment its new version stands, in the same held step.
  void CountAsWork();
  // Replaces nothing: the temporary file is removed and the old file stays.
  void Abandon();

  // The file to replace (a link's target), and the fingerprint
  // (support/content_hash.h) of every byte written so far.
  const std::string& TargetPath() const;
  std::uint64_t WrittenHash() const;

 private:
  struct State;
  explicit ReplacementFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vantrel
