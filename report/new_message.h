// The new text of one report's message file as the report pass writes it.
// Small messages (most reports, and every one that is left as it was) are
// held in memory; one that grows past kHeldBytes spills into the safe
// replacement's temporary file beside the message file. A failure of this
// side (creating or writing the temporary file, reading VANTREL.TXT) is
// held rather than raised until the report is known to be rebuilt, so a
// report left as it is ends exactly as if no copy had been begun.
//
// Calling sequence, for one reading of the message file:
//   NewMessage out(...);            // nothing on disk yet
//   out.Write / WriteLine ...       // the new bytes, in order
//   out.PlaceHeaderText(name)       // once, where VANTREL.TXT's lines go
//   out.MarkShownStart / MarkShownEnd   (dry run: the part to show)
//   then one of:
//     out.Show(sink, title)         // dry run: nothing is ever written
//     out.Commit(read, beforeRename)   // raises a held failure, replaces
//     out.TakeReplacement()         // the same, replaced in a batch's commit
//   or neither (the report is left as it is): the destructor removes any
//   temporary file, and the message file stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/line_stream.h"
#include "platform/files/replacement_file.h"
#include "platform/process/program_end.h"
#include "report/header_text.h"
#include "support/content_hash.h"

namespace vantrel {

class NewMessage : public ByteSink {
 public:
  // A message up to this size needs no temporary file until it is
  // committed.
  static constexpr std::size_t kHeldBytes = 1 << 20;

  // The message file `dosName`, found at `hostPath` when it was opened; it
  // may be a link to a file elsewhere in the message base (`linkRoot`). A
  // dry run (`dryRun`) only ever holds the message in memory. The memory
  // is taken once, for about `oldSize` bytes (the old file's size), as the
  // new message is seldom much larger. VANTREL.TXT comes from `header`, which
  // a run shares between its reports (null: one of the message's own).
  NewMessage(std::string dosName, std::string linkRoot, std::string hostPath, bool dryRun,
             std::uint64_t oldSize = 0, HeaderText* header = nullptr);
  ~NewMessage() override;
  NewMessage(const NewMessage&) = delete;
  NewMessage& operator=(const NewMessage&) = delete;

  void Write(std::string_view bytes) override;
  // The line and CR LF.
  void WriteLine(std::string_view line);

  // Where a leftover found under the temporary name goes (the run's
  // folder), instead of being removed.
  void KeepLeftoversWith(ReplacementFile::LeftoverPlace place) {
    leftoverPlace_ = std::move(place);
  }

  // The message file's status when it was opened by its name (no link
  // followed, LineStream::statusAsNamed): the temporary file is then made
  // without another look at it, as Commit's change test looks again.
  void KnowOldFileAsOpened(const std::optional<struct stat>& status) { asOpened_ = status; }

  // The lines of the text file `headerDosName` (VANTREL.TXT) go here, when
  // there is such a file. It is read only when the new message goes to
  // disk, so a report that is left as it was never reads it.
  void PlaceHeaderText(std::string headerDosName);

  // Where the message's own section begins and ends (GT16: from its marker
  // line to the next marker line; without marks the whole file): what a dry
  // run shows, and what the journal measures of a replaced report.
  void MarkShownStart();
  void MarkShownEnd();

  // For a dry run: the title line, then the part to show with LF line ends.
  void Show(ByteSink& to, std::string_view title);

  // Raises a held failure, else puts the new file in place of the old one,
  // unless the old one is no longer the version `read` (the host changed it
  // meanwhile): then nothing is replaced and the answer is false. Just
  // before the rename, `beforeRename` is given the file about to be
  // replaced (a link's target) and the fingerprint of the new bytes.
  bool Commit(const FileIdentity& read,
              const std::function<void(const std::string&, std::uint64_t)>& beforeRename);

  // For a commit in a batch (report/report_batch.h): raises a held
  // failure, else hands over the replacement with the whole new message
  // written, the old file's attributes taken over, not yet flushed. The
  // new message is done with then (WrittenSection still answers).
  ReplacementFile TakeReplacement();

  // The report counts as done (platform/process/interrupts.h) once the
  // new message stands in place.
  void CountAsWork() { countsAsWork_ = true; }

  // The own section in the file as written, VANTREL.TXT's lines included;
  // known once the new message is on its way to disk (in `beforeRename`).
  struct Section {
    std::uint64_t length = 0;
    std::uint64_t hash = 0;
  };
  Section WrittenSection() const;

 private:
  void Spill();
  void Emit(std::string_view bytes);
  void EmitAroundHeader(TextReader& header);
  void CopyHeader(TextReader& header);
  const std::string& HeaderLines();
  template <typename Step>
  void Guarded(Step step);

  std::string dosName_;
  std::string linkRoot_;
  std::string hostPath_;
  bool dryRun_ = false;
  std::string held_;
  HeaderText ownHeader_;
  HeaderText& header_;
  std::string headerName_;
  std::optional<std::size_t> headerAt_;  // where VANTREL.TXT goes in `held_`
  std::optional<ReplacementFile> writer_;
  ReplacementFile::LeftoverPlace leftoverPlace_;
  std::optional<struct stat> asOpened_;
  std::optional<ProgramEnd> failure_;
  bool countsAsWork_ = false;
  // The section's marks in `held_` while it is held ...
  std::optional<std::size_t> shownStart_;
  std::optional<std::size_t> shownEnd_;
  // ... and in the file once spilled, with the bytes written and the hash
  // of the section's bytes.
  std::uint64_t emitted_ = 0;
  std::uint64_t sectionStart_ = 0;
  std::optional<std::uint64_t> sectionEnd_;
  ContentHash sectionHash_;
};

}  // namespace vantrel
