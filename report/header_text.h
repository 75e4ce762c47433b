// VANTREL.TXT's lines as every rebuilt report of a run places them. The
// text is read once and held while it is at most kHeldBytes: each later
// report only makes one stat of the file found, and reads it again when
// that shows another version (or none). A larger file is opened afresh for
// each report and copied into it in blocks, never held. A missing one is
// looked for again only when one stat of its directory shows another
// version (an entry made or removed), as the sysop may put it there during
// the run; and while the directory changed too recently for its time to
// tell a later change (2 s, or 50 ms where the file system keeps
// nanoseconds).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/file_identity.h"
#include "platform/files/text_file.h"

namespace vantrel {

class HeaderText {
 public:
  static constexpr std::uint64_t kHeldBytes = 1 << 20;

  // The lines of the text file `dosName`, each ended by CR LF; "" when
  // there is no such file. Valid until the next call.
  const std::string& Lines(const std::string& dosName);
  // The same, held (at most kHeldBytes; valid until the next call), or
  // nullptr with `large` opened at the file's start, for its lines to be
  // copied (TextReader::CopyLines).
  const std::string* HeldLines(const std::string& dosName, std::optional<TextReader>& large);

 private:
  bool StillHeld(const std::string& dosName) const;
  void ReadAll(TextReader& header);
  bool Settled(const FileIdentity& directory, std::int64_t lookedAt);

  std::string text_;
  // `text_` is the file at `hostPath_` as `identity_` says; or, when empty,
  // the file is missing from the directory at `hostPath_`.
  bool held_ = false;
  std::string dosName_;
  std::string hostPath_;
  FileIdentity identity_;
  // Whether the file system of the directory at `fineTimesPath_` keeps
  // nanoseconds: looked up once a run.
  std::optional<std::string> fineTimesPath_;
  bool fineTimes_ = false;
};

}  // namespace vantrel
