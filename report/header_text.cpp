// VANTREL.TXT read once a run (see header_text.h).
#include "report/header_text.h"

#include <optional>

#include "platform/files/dos_names.h"
#include "platform/files/text_file.h"

namespace vantrel {

namespace {

// VANTREL.TXT is free text: its lines are carried whole, but it ends at its
// own end-of-file mark.
constexpr std::size_t kHeaderLineCapacity = std::string::npos;

}  // namespace

bool HeaderText::StillHeld(const std::string& dosName) const {
  if (!held_ || dosName != dosName_) return false;
  const std::optional<FileIdentity> now = HostFileIdentity(hostPath_);
  return now && *now == identity_;
}

const std::string& HeaderText::Lines(const std::string& dosName) {
  if (StillHeld(dosName)) return text_;
  held_ = false;
  text_.clear();
  if (!FindFirstEntry(dosName)) return text_;
  TextReader header = TextReader::Open(dosName, ReadMode::kOrdinary, kHeaderLineCapacity);
  std::string line;
  while (!header.AtEnd()) {
    header.ReadLine(line);
    text_.append(line).append("\r\n");
  }
  header.Close();
  // The version opened is the one read: a change while it was read shows
  // as another version at the next stat.
  held_ = header.identity().size <= kHeldBytes;
  dosName_ = dosName;
  hostPath_ = header.hostPath();
  identity_ = header.identity();
  return text_;
}

}  // namespace vantrel
