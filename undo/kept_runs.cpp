// The run folders under VANTREL.OLD: their names, the keep limit, what a
// folder holds, keeping a run's originals and pruning the older runs (see
// kept_runs.h).
#include "undo/kept_runs.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "host/host_files.h"
#include "platform/files/dos_names.h"
#include "platform/process/environment.h"
#include "platform/process/program_end.h"
#include "support/decimal_digits.h"

namespace vantrel {

namespace {

constexpr std::size_t kSequenceDigits = 6;

// A kept file's name as KeptFileName writes it: six digits, '-', a name.
bool IsKeptFileName(std::string_view name) {
  return name.size() > kSequenceDigits + 1 && name[kSequenceDigits] == '-' &&
         AllDecimalDigits(name.substr(0, kSequenceDigits));
}

constexpr std::string_view kLeftoverSuffix = ".leftover";

// A leftover's name as LeftoverPlace writes it: a file name, ".leftover".
bool IsLeftoverName(std::string_view name) {
  return name.size() > kLeftoverSuffix.size() && name.ends_with(kLeftoverSuffix);
}

}  // namespace

std::optional<int> ParseKeepLimit(std::string_view text) {
  if (text.size() > 3) return std::nullopt;
  return DecimalValue<int>(text);
}

int KeepLimitOfRun() {
  const std::optional<std::string> value = EnvironmentVariable("VANTREL_KEEP");
  if (!value) return kDefaultKeepLimit;
  const std::optional<int> limit = ParseKeepLimit(*value);
  if (!limit) FatalError("VANTREL_KEEP must be a number from 0 to 999");
  return *limit;
}

// "NNNNNN-YYYYMMDD-HHMMSS", possibly with ".partial" or ".removed" after it.
std::optional<RunFolder> ParseRunFolderName(std::string_view name) {
  RunFolder folder;
  folder.name = name;
  if (name.ends_with(kPartialSuffix)) {
    folder.partial = true;
    name.remove_suffix(kPartialSuffix.size());
  } else if (name.ends_with(kRemovedSuffix)) {
    folder.removed = true;
    name.remove_suffix(kRemovedSuffix.size());
  }
  constexpr std::size_t kStampSize = 16;  // "-YYYYMMDD-HHMMSS"
  if (name.size() != kSequenceDigits + kStampSize) return std::nullopt;
  const std::string_view sequence = name.substr(0, kSequenceDigits);
  const std::string_view stamp = name.substr(kSequenceDigits);
  if (!AllDecimalDigits(sequence) || stamp[0] != '-' || stamp[9] != '-' ||
      !AllDecimalDigits(stamp.substr(1, 8)) || !AllDecimalDigits(stamp.substr(10))) {
    return std::nullopt;
  }
  folder.sequence = *DecimalValue<std::uint64_t>(sequence);
  return folder;
}

std::vector<RunFolder> RunFoldersAmong(const std::vector<std::string>& names) {
  std::vector<RunFolder> folders;
  for (const std::string& name : names) {
    if (std::optional<RunFolder> folder = ParseRunFolderName(name)) folders.push_back(*folder);
  }
  std::sort(folders.begin(), folders.end(), [](const RunFolder& a, const RunFolder& b) {
    return a.sequence != b.sequence ? a.sequence < b.sequence : a.name < b.name;
  });
  return folders;
}

std::vector<RunFolder> RunFoldersIn(const KeptDirectory& runs) {
  std::vector<std::string> names;
  std::set<std::string> real;
  for (const ListedEntry& entry : runs.Entries()) {
    names.push_back(entry.name);
    if (entry.kind == EntryKind::kDirectory) real.insert(entry.name);
  }
  std::vector<RunFolder> folders = RunFoldersAmong(names);
  for (RunFolder& folder : folders) folder.real = real.count(folder.name) != 0;
  return folders;
}

std::string NextRunFolderName(const std::vector<RunFolder>& folders, std::string_view stamp) {
  const std::uint64_t next = folders.empty() ? 1 : folders.back().sequence + 1;
  if (next > kHighestRunNumber) FatalError("VANTREL.OLD is full: remove old runs");
  char sequence[24];
  std::snprintf(sequence, sizeof sequence, "%06llu", static_cast<unsigned long long>(next));
  return std::string(sequence) + "-" + std::string(stamp);
}

std::optional<KeptDirectory> OpenKeptRuns(const Settings& settings, bool create, bool* created) {
  const DosName dos = KeptRunsDirectory(settings);
  const std::optional<std::string> hostPath = HostPath(dos.str());
  if (!hostPath) RuntimeErrorStop(kPathNotFound, "cannot open", dos.str());
  return KeptDirectory::Open(*hostPath, dos.str(), create, created);
}

RunFolderContents LookInto(const KeptDirectory& folder) {
  RunFolderContents contents;
  const std::vector<ListedEntry> entries = folder.Entries();
  const bool hasJournal = std::any_of(entries.begin(), entries.end(), [](const ListedEntry& e) {
    return e.name == kJournalName && e.kind != EntryKind::kDirectory;
  });
  if (hasJournal) {
    const std::optional<std::string> text =
        folder.Read(kJournalName, kJournalLimit, "journal too large");
    contents.journal = ParseJournal(text.value_or(""));
  }
  std::set<std::string> listed;
  for (const JournalledReport& entry : contents.journal.entries) listed.insert(entry.keptFile);
  for (const ListedEntry& entry : entries) {
    if (entry.kind == EntryKind::kDirectory) {
      contents.foreign.push_back(entry.name);
    } else if (entry.name == kJournalName) {
      continue;
    } else if (IsKeptFileName(entry.name)) {
      if (entry.kind != EntryKind::kFile) {
        RuntimeErrorStopBecause(kAccessDenied, "cannot open", folder.DosNameOf(entry.name),
                                "not a regular file");
      }
      contents.keptFiles = true;
      if (listed.count(entry.name) == 0) contents.unlisted.push_back(entry.name);
    } else if (IsLeftoverName(entry.name) && entry.kind == EntryKind::kFile) {
      contents.leftovers.push_back(entry.name);
    } else {
      contents.foreign.push_back(entry.name);
    }
  }
  std::sort(contents.foreign.begin(), contents.foreign.end());
  std::sort(contents.unlisted.begin(), contents.unlisted.end());
  return contents;
}

std::string UnlistedFilesLine(std::string_view folderName, bool dryRun) {
  const std::string name(folderName);
  return "Kept run " + name +
         " holds files its journal does not list: " + (dryRun ? "would be renamed " : "renamed ") +
         name + std::string(kPartialSuffix);
}

void RemoveRunFolder(const KeptDirectory& runs, std::string_view name,
                     const RunFolderContents& contents, bool keepLeftovers) {
  std::string_view base = name;
  if (base.ends_with(kPartialSuffix)) base.remove_suffix(kPartialSuffix.size());
  const std::string removed = std::string(base) + std::string(kRemovedSuffix);
  runs.Rename(name, removed);
  runs.Flush();
  // Opened again under its new name, as Windows holds a folder by its path.
  const std::optional<KeptDirectory> folder = runs.Folder(removed);
  if (!folder) return;
  for (const JournalledReport& entry : contents.journal.entries) folder->Remove(entry.keptFile);
  folder->Remove(kJournalName);
  if (keepLeftovers && !contents.leftovers.empty()) {
    runs.Rename(removed, base);
    return;
  }
  for (const std::string& leftover : contents.leftovers) folder->Remove(leftover);
  runs.RemoveFolder(removed);
}

void FinishRemovals(const KeptDirectory& runs, const std::vector<RunFolder>& folders) {
  for (const RunFolder& run : folders) {
    if (!run.removed || !run.real) continue;
    const std::optional<KeptDirectory> folder = runs.Folder(run.name);
    if (!folder) continue;
    bool onlyOurs = true;
    bool leftovers = false;
    for (const ListedEntry& entry : folder->Entries()) {
      if (entry.kind != EntryKind::kDirectory &&
          (entry.name == kJournalName || IsKeptFileName(entry.name))) {
        folder->Remove(entry.name);
      } else if (entry.kind == EntryKind::kFile && IsLeftoverName(entry.name)) {
        leftovers = true;
      } else {
        onlyOurs = false;
      }
    }
    // Whether pruning or an undo was removing it is not known here: a
    // leftover, which may hold the host's last write, is kept.
    if (onlyOurs && leftovers) {
      std::string_view base = run.name;
      base.remove_suffix(kRemovedSuffix.size());
      runs.Rename(run.name, base);
    } else if (onlyOurs) {
      runs.RemoveFolder(run.name);
    }
  }
}

// ---------------------------------------------------------------- one run's keeping

KeptOriginals::KeptOriginals(const Settings& settings, int keepLimit, std::string stamp)
    : settings_(settings), keepLimit_(keepLimit), stamp_(std::move(stamp)) {}

// The folder and its journal, empty until the first line.
void KeptOriginals::StartFolder() {
  const KeptDirectory& runs = runs_.emplace(*OpenKeptRuns(settings_, true));
  folderName_ = NextRunFolderName(RunFoldersIn(runs), stamp_);
  std::optional<KeptDirectory> folder = runs.NewFolder(folderName_);
  if (!folder) {
    RuntimeErrorStop(kAccessDenied, "cannot create", runs.DosNameOf(folderName_), EEXIST);
  }
  folder_.emplace(std::move(*folder));
  journal_.emplace(folder_->NewAppendFile(kJournalName));
}

void KeptOriginals::KeepAll(const std::vector<ReportToKeep>& reports) {
  if (keepLimit_ == 0 || reports.empty()) return;
  // The folder may have been started for a leftover: the first report
  // still writes the journal's header.
  const bool first = kept_.empty();
  if (!folder_) StartFolder();
  std::string lines = first ? JournalHeader() : std::string();
  for (const ReportToKeep& keeping : reports) {
    JournalledReport& entry = kept_.emplace_back(keeping.report);
    entry.keptFile = KeptFileName(static_cast<int>(kept_.size()), entry.messageFile);
    lines += JournalLine(entry);
    places_.push_back({keeping.messageHostPath});
  }
  // The lines first, with the header, in one write and on disk before any
  // link: a stop before a link leaves a line whose message file still holds
  // its old bytes, which an undo passes, never a kept file the journal does
  // not list.
  journal_->Append(lines);
  journal_->Flush();
  for (std::size_t i = kept_.size() - reports.size(); i < kept_.size(); ++i) {
    places_[i].copied = folder_->Keep(places_[i].messagePath, kept_[i].keptFile);
    places_[i].made = true;
  }
  // A hard link and the journal are entries of the folder, the folder one
  // of VANTREL.OLD: flushing each directory keeps them.
  folder_->Flush();
  if (first) runs_->Flush();
}

// True when no report of the run can have been replaced: each kept file
// not made yet, or a link that is still the message file itself (its
// rename never came).
bool KeptOriginals::ReplacedNothing() const {
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    const KeptPlace& place = places_[i];
    if (!place.made) continue;
    if (place.copied || !folder_->IsSameFile(kept_[i].keptFile, place.messagePath)) return false;
  }
  return true;
}

void KeptOriginals::Finish(bool stopped) {
  if (!folder_ || !stopped || !ReplacedNothing()) return;
  RunFolderContents contents;
  contents.journal.entries = kept_;
  contents.leftovers = leftovers_;
  // Closed first: Windows renames no folder that holds an open file.
  journal_.reset();
  folder_.reset();
  RemoveRunFolder(*runs_, folderName_, contents, true);
  runs_->Flush();
}

ReplacementFile::LeftoverTarget KeptOriginals::LeftoverPlace(std::string_view fileName) {
  if (keepLimit_ == 0) return {};
  if (!folder_) StartFolder();
  const std::string name = std::string(fileName) + std::string(kLeftoverSuffix);
  leftovers_.push_back(name);
  lines_.push_back("Moved .vantrel-" + std::string(fileName) + ".new, left by an earlier run, to " +
                   folder_->DosNameOf(name));
  return {&folder_->held(), name};
}

std::vector<std::string> KeptOriginals::Prune() {
  std::vector<std::string> lines;
  std::optional<KeptDirectory> runs;
  if (runs_) {
    runs.emplace(std::move(*runs_));
    runs_.reset();
  } else {
    runs = OpenKeptRuns(settings_, false);
  }
  if (!runs) return lines;
  const std::vector<RunFolder> folders = RunFoldersIn(*runs);
  FinishRemovals(*runs, folders);
  std::vector<RunFolder> kept;
  for (const RunFolder& folder : folders) {
    if (!folder.partial && !folder.removed && folder.real) kept.push_back(folder);
  }
  const std::size_t limit = static_cast<std::size_t>(keepLimit_);
  for (std::size_t i = 0; i + limit < kept.size(); ++i) {
    const std::string& name = kept[i].name;
    const std::optional<KeptDirectory> folder = runs->Folder(name);
    if (!folder) continue;
    const RunFolderContents contents = LookInto(*folder);
    if (!contents.unlisted.empty()) {
      runs->Rename(name, name + std::string(kPartialSuffix));
      lines.push_back(UnlistedFilesLine(name));
    } else if (contents.foreign.empty()) {
      RemoveRunFolder(*runs, name, contents);
    }
  }
  if (kept.size() > limit) runs->Flush();
  return lines;
}

}  // namespace vantrel
