// The run folders under VANTREL.OLD: their names, the keep limit, keeping
// a run's originals and pruning the older runs (see kept_runs.h).
#include "undo/kept_runs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "host/host_files.h"
#include "platform/files/dos_names.h"
#include "platform/process/environment.h"
#include "platform/process/program_end.h"
#include "support/decimal_digits.h"

namespace vantrel {

namespace {

constexpr std::size_t kSequenceDigits = 6;

HostPlace ResolvedOrStop(const DosName& dos) {
  std::optional<HostPlace> place = HostPlace::Resolve(dos);
  if (!place) RuntimeErrorStop(kPathNotFound, "cannot open", dos.str());
  return std::move(*place);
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

// "NNNNNN-YYYYMMDD-HHMMSS", the sequence possibly longer once past 999999.
std::optional<RunFolder> ParseRunFolderName(std::string_view name) {
  RunFolder folder;
  folder.name = name;
  if (name.size() > kPartialSuffix.size() &&
      name.substr(name.size() - kPartialSuffix.size()) == kPartialSuffix) {
    folder.partial = true;
    name.remove_suffix(kPartialSuffix.size());
  }
  constexpr std::size_t kStampSize = 16;  // "-YYYYMMDD-HHMMSS"
  if (name.size() < kSequenceDigits + kStampSize || name.size() > 19 + kStampSize) {
    return std::nullopt;
  }
  const std::string_view sequence = name.substr(0, name.size() - kStampSize);
  const std::string_view stamp = name.substr(sequence.size());
  const std::optional<std::uint64_t> number = DecimalValue<std::uint64_t>(sequence);
  if (!number || stamp[0] != '-' || stamp[9] != '-' || !AllDecimalDigits(stamp.substr(1, 8)) ||
      !AllDecimalDigits(stamp.substr(10))) {
    return std::nullopt;
  }
  folder.sequence = *number;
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

std::string NextRunFolderName(const std::vector<RunFolder>& folders, std::string_view stamp) {
  const std::uint64_t next = folders.empty() ? 1 : folders.back().sequence + 1;
  char sequence[24];
  std::snprintf(sequence, sizeof sequence, "%06llu", static_cast<unsigned long long>(next));
  return std::string(sequence) + "-" + std::string(stamp);
}

KeptRunsPlace KeptRunsPlaceOf(const Settings& settings) {
  HostPlace runs = ResolvedOrStop(KeptRunsDirectory(settings));
  return {std::move(runs), ResolvedOrStop(DosName(settings.messageBase.str()))};
}

void RemoveRunFolder(const HostPlace& folder) {
  RemoveFile(folder.host.Child(kJournalName).str(), folder.dos.str());
  RemoveFolder(folder.host.str(), folder.dos.str());
}

// ---------------------------------------------------------------- one run's keeping

KeptOriginals::KeptOriginals(const Settings& settings, int keepLimit, std::string stamp)
    : settings_(settings), keepLimit_(keepLimit), stamp_(std::move(stamp)) {}

void KeptOriginals::StartFolder() {
  const HostPlace& runs = place_.emplace(KeptRunsPlaceOf(settings_)).runs;
  createdPlace_ = CreateDirectory(runs.host.str(), runs.dos.str());
  const std::string name =
      NextRunFolderName(RunFoldersAmong(NamesInDirectory(runs.host.str())), stamp_);
  const HostPlace& folder = folder_.emplace(runs.Child(name));
  if (!CreateDirectory(folder.host.str(), folder.dos.str())) {
    RuntimeErrorStop(kAccessDenied, "cannot create", folder.dos.str(), EEXIST);
  }
  const HostPlace journal = folder.Child(kJournalName);
  journal_ = AppendFile::Create(journal.host.str(), journal.dos.str());
  journal_->Append(JournalHeader());
}

void KeptOriginals::Keep(const std::string& messageHostPath, const JournalledReport& report) {
  if (keepLimit_ == 0) return;
  if (!folder_) StartFolder();
  const std::string keptName = KeptFileName(++keptCount_, report.messageFile);
  const HostPlace keptPlace = folder_->Child(keptName);
  const KeptFile kept =
      KeepFile(messageHostPath, keptPlace.host.str(), report.oldHash, keptPlace.dos.str());
  if (kept.copied) copiedFiles_.push_back(keptPlace.host.str());

  JournalledReport entry = report;
  entry.keptFile = keptName;
  entry.oldHash = kept.hash;
  journal_->Append(JournalLine(entry));
}

void KeptOriginals::Flush() {
  if (!folder_ || flushed_) return;
  flushed_ = true;
  for (const std::string& copied : copiedFiles_) FlushFile(copied, folder_->dos.str());
  journal_->Flush();
  // A hard link is an entry of the folder: flushing the folder keeps it.
  FlushDirectory(folder_->host.str(), folder_->dos.str());
  FlushDirectory(place_->runs.host.str(), place_->runs.dos.str());
  if (createdPlace_) FlushDirectory(place_->messageBase.host.str(), settings_.messageBase.str());
}

void KeptOriginals::Prune() {
  const HostPlace runs = place_ ? place_->runs : KeptRunsPlaceOf(settings_).runs;
  std::vector<RunFolder> kept;
  for (RunFolder& folder : RunFoldersAmong(NamesInDirectory(runs.host.str()))) {
    if (!folder.partial) kept.push_back(std::move(folder));
  }
  const std::size_t limit = static_cast<std::size_t>(keepLimit_);
  for (std::size_t i = 0; i + limit < kept.size(); ++i) {
    RemoveRunFolder(runs.Child(kept[i].name));
  }
}

}  // namespace vantrel
