// VANTREL.TXT read once a run (see header_text.h).
#include "report/header_text.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/files/dos_names.h"
#include "platform/files/text_file.h"

namespace vantrel {

namespace {

// VANTREL.TXT is free text: its lines are carried whole, but it ends at its
// own end-of-file mark.
constexpr std::size_t kHeaderLineCapacity = std::string::npos;

// The host path of the directory that a DOS name's file is in.
std::string DirectoryOf(const std::string& dosName) {
  const std::size_t last = dosName.find_last_of("\\/");
  if (last == std::string::npos) return ".";
  return HostPath(std::string_view(dosName).substr(0, last)).value_or(std::string());
}

// The coarsest time of a change that a file system keeps, in seconds; and
// where it keeps nanoseconds, how long after a change a look must be for a
// later change to get another time (the kernel stamps changes with a clock
// that may lag by a tick).
constexpr std::int64_t kTimeGrain = 2;
constexpr std::int64_t kFineMargin = 50'000'000;

std::int64_t NanosecondsNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t LastChange(const FileIdentity& status) {
  constexpr std::int64_t kPerSecond = 1'000'000'000;
  return std::max(status.modifiedSeconds * kPerSecond + status.modifiedNanoseconds,
                  status.changedSeconds * kPerSecond + status.changedNanoseconds);
}

}  // namespace

bool HeaderText::StillHeld(const std::string& dosName) const {
  if (!held_ || dosName != dosName_) return false;
  const std::optional<FileIdentity> now = HostFileIdentity(hostPath_);
  return now && *now == identity_;
}

// Whether any change to the directory after `lookedAt` gives it another
// status: it last changed a while before. Some file systems keep its time in
// whole seconds (or two), so that an entry made in the same second would
// not change it; those that keep nanoseconds need only a small margin.
bool HeaderText::Settled(const FileIdentity& directory, std::int64_t lookedAt) {
  if (fineTimesPath_ != hostPath_) {
    fineTimesPath_ = hostPath_;
    fineTimes_ = HostKeepsFineTimes(hostPath_);
  }
  if (fineTimes_) return LastChange(directory) + kFineMargin < lookedAt;
  return directory.modifiedSeconds + kTimeGrain < lookedAt / 1'000'000'000;
}

const std::string& HeaderText::Lines(const std::string& dosName) {
  std::optional<TextReader> large;
  if (const std::string* held = HeldLines(dosName, large)) return *held;
  ReadAll(*large);
  large->Close();
  return text_;
}

void HeaderText::ReadAll(TextReader& header) {
  std::string line;
  while (!header.AtEnd()) {
    header.ReadLine(line);
    text_.append(line).append("\r\n");
  }
}

const std::string* HeaderText::HeldLines(const std::string& dosName,
                                         std::optional<TextReader>& large) {
  if (StillHeld(dosName)) return &text_;
  held_ = false;
  text_.clear();
  dosName_ = dosName;
  // The directory's version is taken before the search, so an entry made
  // after it shows at the next look.
  const std::int64_t lookedAt = NanosecondsNow();
  hostPath_ = DirectoryOf(dosName);
  const std::optional<FileIdentity> directory = HostFileIdentity(hostPath_);
  if (!FindFirstEntry(dosName)) {
    // None, as long as the directory stays the version searched.
    held_ = directory && Settled(*directory, lookedAt);
    if (held_) identity_ = *directory;
    return &text_;
  }
  TextReader header = TextReader::Open(dosName, ReadMode::kOrdinary, kHeaderLineCapacity);
  if (header.identity().size > kHeldBytes) {
    large = std::move(header);
    return nullptr;
  }
  ReadAll(header);
  header.Close();
  // The version opened is the one read: a change while it was read shows
  // as another version at the next look.
  held_ = true;
  hostPath_ = header.hostPath();
  identity_ = header.identity();
  return &text_;
}

}  // namespace vantrel
