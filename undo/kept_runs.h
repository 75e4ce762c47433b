// The originals a run keeps so that `vantrel --undo` can give them back.
// Beside MESSAGE.CTL, VANTREL.OLD holds one folder per run that rewrote
// something, named by a six-digit sequence number one above the highest
// there and the local date and time ("000042-20261222-043000"); the
// highest number is the newest run. A folder holds the old bytes of every
// message file the run replaced (a hard link where the file system allows
// one, else a copy) and the run's journal (undo/undo_journal.h). An undo
// that cannot give everything back renames its folder with ".partial":
// such a folder is never counted among the kept runs nor pruned; the next
// undo retries it (undo/undo.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_place.h"
#include "host/settings.h"
#include "platform/files/kept_files.h"
#include "report/report_keeper.h"
#include "undo/undo_journal.h"

namespace vantrel {

inline constexpr std::string_view kPartialSuffix = ".partial";
inline constexpr int kDefaultKeepLimit = 7;

// How many runs VANTREL_KEEP keeps: unset gives the default; a value other
// than a number from 0 to 999 ends the run with FatalError.
int KeepLimitOfRun();
// The number a VANTREL_KEEP value gives; nullopt when it is none of 0..999.
std::optional<int> ParseKeepLimit(std::string_view text);

struct RunFolder {
  std::string name;
  std::uint64_t sequence = 0;
  bool partial = false;
};
// A run folder's name taken apart; nullopt for any other name.
std::optional<RunFolder> ParseRunFolderName(std::string_view name);
// The run folders among a directory's names, lowest sequence first.
std::vector<RunFolder> RunFoldersAmong(const std::vector<std::string>& names);
// The name of a new run's folder: one above the highest sequence (partial
// folders included, so that a number is never given twice) and the stamp.
std::string NextRunFolderName(const std::vector<RunFolder>& folders, std::string_view stamp);

// Where the kept runs of a message base are.
struct KeptRunsPlace {
  HostPlace runs;  // VANTREL.OLD (which may not exist yet)
  HostPlace messageBase;
};
KeptRunsPlace KeptRunsPlaceOf(const Settings& settings);

// The keeping of one run. Nothing is made before the first report is kept.
class KeptOriginals : public ReportKeeper {
 public:
  // `keepLimit` 0 keeps nothing; `stamp` is the local date and time.
  KeptOriginals(const Settings& settings, int keepLimit, std::string stamp);

  // Keeps the message file's present bytes and writes the journal line;
  // any failure ends the run with the run-time error stop, before the
  // report is replaced.
  void Keep(const std::string& messageHostPath, const JournalledReport& report) override;
  // Puts the kept files and the journal on disk; once, at any end of the
  // run.
  void Flush();
  // Removes the kept runs beyond the limit, oldest first.
  void Prune();

 private:
  void StartFolder();

  const Settings& settings_;
  int keepLimit_;
  std::string stamp_;
  std::optional<KeptRunsPlace> place_;  // once started
  bool createdPlace_ = false;
  std::optional<HostPlace> folder_;  // this run's, once started
  std::optional<AppendFile> journal_;
  std::vector<std::string> copiedFiles_;
  int keptCount_ = 0;
  bool flushed_ = false;
};

// Removes a run's folder: the journal first, so that a stop halfway leaves
// a folder without a journal, which an undo simply removes.
void RemoveRunFolder(const HostPlace& folder);

}  // namespace vantrel
