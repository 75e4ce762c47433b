// The originals a run keeps so that `vantrel --undo` can give them back.
// Beside MESSAGE.CTL, VANTREL.OLD holds one folder per run that replaced
// something, named by a six-digit sequence number one above the highest
// there and the local date and time ("000042-20261222-043000"); the
// highest number is the newest run. A folder holds the old bytes of every
// message file the run replaced (a hard link where the file system allows
// one, else a copy) and the run's journal (undo/undo_journal.h), each
// report's line and kept file on disk before its rename. An undo that
// cannot give everything back renames its folder with ".partial": such a
// folder is never counted among the kept runs nor pruned; the next undo
// retries it (undo/undo.h).
//
// VANTREL.OLD and the run folders are real directories, opened once and
// never followed as links (platform/files/kept_files.h). Only names this
// program writes are read, numbered or removed: a folder holding anything
// else, or kept files its journal does not list, is never removed. A
// leftover of a stopped run found under a message file's temporary name is
// moved into the folder as NAME.leftover: ours too, removed with its run by
// pruning, left in place by an undo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/settings.h"
#include "platform/files/kept_files.h"
#include "report/report_keeper.h"
#include "undo/undo_journal.h"

namespace vantrel {

inline constexpr std::string_view kPartialSuffix = ".partial";
// A folder being removed is renamed so first: a stop halfway leaves a
// folder that is no run any more, whose removal the next undo or pruning
// finishes.
inline constexpr std::string_view kRemovedSuffix = ".removed";
inline constexpr int kDefaultKeepLimit = 7;
inline constexpr std::uint64_t kHighestRunNumber = 999999;
// A journal is read whole; one beyond this is no journal of ours.
inline constexpr std::uint64_t kJournalLimit = 64 * 1024 * 1024;

// How many runs VANTREL_KEEP keeps: unset gives the default; a value other
// than a number from 0 to 999 ends the run with FatalError.
int KeepLimitOfRun();
// The number a VANTREL_KEEP value gives; nullopt when it is none of 0..999.
std::optional<int> ParseKeepLimit(std::string_view text);

struct RunFolder {
  std::string name;
  std::uint64_t sequence = 0;
  bool partial = false;
  bool removed = false;  // being removed
  bool real = true;      // a real directory (not a link or a file of that name)
};
// A run folder's name taken apart; nullopt for any other name.
std::optional<RunFolder> ParseRunFolderName(std::string_view name);
// The run folders among a directory's names, lowest sequence first.
std::vector<RunFolder> RunFoldersAmong(const std::vector<std::string>& names);
// Those among VANTREL.OLD's entries, each marked real or not.
std::vector<RunFolder> RunFoldersIn(const KeptDirectory& runs);
// The name of a new run's folder: one above the highest sequence (partial
// folders and entries that are no real folder included, so that a number
// is never given twice) and the stamp. Past 999999 the run ends with
// FatalError "VANTREL.OLD is full: remove old runs".
std::string NextRunFolderName(const std::vector<RunFolder>& folders, std::string_view stamp);

// VANTREL.OLD of the message base; nullopt when there is none, unless
// `create` makes it. One that is not a real directory is run-time error 5.
std::optional<KeptDirectory> OpenKeptRuns(const Settings& settings, bool create,
                                          bool* created = nullptr);

// What a run folder holds, looked at before it is undone or removed. A
// JOURNAL.TXT or kept file that is not a regular file, and a journal above
// kJournalLimit, end with a run-time error at once.
struct RunFolderContents {
  Journal journal;                    // empty without a JOURNAL.TXT
  std::vector<std::string> foreign;   // entries Vantrel did not write
  std::vector<std::string> unlisted;  // kept files the journal does not list
  std::vector<std::string> leftovers;  // NAME.leftover files moved in
  bool keptFiles = false;
  // Nothing to give back and nothing but our own journal: a run stopped
  // before its first report.
  bool Empty() const {
    return journal.entries.empty() && journal.unreadableLines.empty() && foreign.empty() &&
           !keptFiles;
  }
};
RunFolderContents LookInto(const KeptDirectory& folder);

// The line said when a folder with files its journal does not list is
// renamed `.partial` rather than removed or undone; with `dryRun`, the line
// of an undo that only says it would be.
std::string UnlistedFilesLine(std::string_view folderName, bool dryRun = false);
// Removes a folder whose contents were looked at: renamed ".removed"
// first, then its listed kept files, its journal and the folder itself.
// With `keepLeftovers` its NAME.leftover files stay, and so does the
// folder, under its name without a suffix.
void RemoveRunFolder(const KeptDirectory& runs, std::string_view name,
                     const RunFolderContents& contents, bool keepLeftovers = false);
// Finishes the removals a stop left halfway: in each ".removed" folder the
// journal and kept files go, and the folder when nothing else is left; one
// left with NAME.leftover files only gets its name without the suffix back.
void FinishRemovals(const KeptDirectory& runs, const std::vector<RunFolder>& folders);

// The keeping of one run. Nothing is made before the first report is kept.
class KeptOriginals : public ReportKeeper {
 public:
  // `keepLimit` 0 keeps nothing; `stamp` is the local date and time.
  KeptOriginals(const Settings& settings, int keepLimit, std::string stamp);

  // Writes the reports' journal lines and keeps their message files'
  // present bytes, all on disk before it returns (the lines first, flushed
  // once, then the kept files, their folder flushed once); any failure
  // ends the run with the run-time error stop, before a report is replaced.
  void KeepAll(const std::vector<ReportToKeep>& reports) override;
  // At the end of the scan, `stopped` when an end was thrown: the folder
  // of a run that replaced nothing is removed.
  void Finish(bool stopped);
  // Removes the kept runs beyond the limit, oldest first; the lines to say
  // on standard error about folders renamed instead.
  std::vector<std::string> Prune();
  // NAME.leftover in this run's folder (started for it), said in a line
  // of Lines().
  ReplacementFile::LeftoverTarget LeftoverPlace(std::string_view fileName) override;
  // The lines for standard error about leftovers moved in.
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  void StartFolder();
  bool ReplacedNothing() const;

  const Settings& settings_;
  int keepLimit_;
  std::string stamp_;
  std::optional<KeptDirectory> runs_;    // once started
  std::optional<KeptDirectory> folder_;  // this run's, once started
  std::string folderName_;
  std::optional<AppendFile> journal_;
  std::vector<JournalledReport> kept_;  // each in the journal
  // Where each one's message file is, whether its kept file was made, and
  // whether as a copy (which tells nothing of a rename since).
  struct KeptPlace {
    std::string messagePath;
    bool made = false;
    bool copied = false;
  };
  std::vector<KeptPlace> places_;
  std::vector<std::string> leftovers_;  // moved into the folder
  std::vector<std::string> lines_;
};

}  // namespace vantrel
