// The new text of one report's message file (see new_message.h).
#include "report/new_message.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vantrel {

namespace {

// Room for the rebuilt table's own lines and VANTREL.TXT's place beyond
// the old file's size.
constexpr std::uint64_t kGrowthRoom = 4096;

}  // namespace

NewMessage::NewMessage(std::string dosName, std::string linkRoot, std::string hostPath, bool dryRun,
                       std::uint64_t oldSize, HeaderText* header)
    : dosName_(std::move(dosName)),
      linkRoot_(std::move(linkRoot)),
      hostPath_(std::move(hostPath)),
      dryRun_(dryRun),
      header_(header != nullptr ? *header : ownHeader_) {
  // A rebuilt table grows by its titles and each line's source and age: a
  // table line of the host's is often half as long as its rebuilt line.
  // Past kHeldBytes the message spills, so no more is ever held; memory
  // taken but never written is never touched.
  const std::uint64_t expected = 2 * oldSize + kGrowthRoom;
  held_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expected, kHeldBytes + 1)));
}

NewMessage::~NewMessage() {
  if (writer_) writer_->Abandon();
}

// Runs a step of the disk side; a run-time error is held (and whatever was
// begun on disk removed) instead of raised.
template <typename Step>
void NewMessage::Guarded(Step step) {
  if (failure_) return;
  try {
    step();
  } catch (const ProgramEnd& end) {
    if (end.kind != EndKind::kRuntimeError) throw;
    failure_ = end;
    if (writer_) writer_->Abandon();
    writer_.reset();
    held_.clear();
  }
}

void NewMessage::Write(std::string_view bytes) {
  if (failure_) return;
  if (!writer_) {
    held_.append(bytes);
    if (held_.size() > kHeldBytes && !dryRun_) Guarded([&] { Spill(); });
    return;
  }
  Guarded([&] { Emit(bytes); });
}

void NewMessage::MarkShownStart() {
  if (!writer_) {
    shownStart_ = held_.size();
    return;
  }
  sectionStart_ = emitted_;
  sectionHash_ = ContentHash();
}

void NewMessage::MarkShownEnd() {
  if (!writer_) {
    shownEnd_ = held_.size();
  } else {
    sectionEnd_ = emitted_;
  }
}

NewMessage::Section NewMessage::WrittenSection() const {
  return {sectionEnd_.value_or(emitted_) - sectionStart_, sectionHash_.value()};
}

// Bytes into the temporary file, measured for the own section.
void NewMessage::Emit(std::string_view bytes) {
  writer_->WriteBytes(bytes);
  if (!sectionEnd_) sectionHash_.Add(bytes);
  emitted_ += bytes.size();
}

void NewMessage::WriteLine(std::string_view line) {
  Write(line);
  Write("\r\n");
}

void NewMessage::PlaceHeaderText(std::string headerDosName) {
  headerName_ = std::move(headerDosName);
  if (writer_) {
    Guarded([&] {
      std::optional<TextReader> large;
      const std::string* held = header_.HeldLines(headerName_, large);
      if (held != nullptr) {
        Emit(*held);
      } else {
        CopyHeader(*large);
      }
    });
  } else {
    headerAt_ = held_.size();
  }
}

// A large VANTREL.TXT's lines into the temporary file, block by block.
void NewMessage::CopyHeader(TextReader& header) {
  struct Into : ByteSink {
    explicit Into(NewMessage& message) : out(message) {}
    void Write(std::string_view bytes) override { out.Emit(bytes); }
    NewMessage& out;
  } into(*this);
  header.CopyLines(into);
  header.Close();
}

// Every line of the new message ends with CR LF and no line holds a CR, so
// each CR LF is a line end.
void NewMessage::Show(ByteSink& to, std::string_view title) {
  std::string shown(title);
  shown += '\n';
  const std::size_t start = shownStart_.value_or(0);
  const std::size_t end = std::min(shownEnd_.value_or(held_.size()), held_.size());
  auto append = [&](std::size_t from, std::size_t until) {
    for (std::size_t i = from; i < until; ++i) {
      if (held_[i] == '\r' && i + 1 < held_.size() && held_[i + 1] == '\n') continue;
      shown += held_[i];
    }
  };
  if (headerAt_ && *headerAt_ >= start && *headerAt_ <= end) {
    append(start, *headerAt_);
    for (char c : HeaderLines()) {
      if (c != '\r') shown += c;
    }
    append(*headerAt_, end);
  } else {
    append(start, end);
  }
  to.Write(shown);
}

bool NewMessage::Commit(
    const FileIdentity& read,
    const std::function<void(const std::string&, std::uint64_t)>& beforeRename) {
  // What is not put in place goes with `file`, the old file left as it is.
  ReplacementFile file = TakeReplacement();
  file.Prepare();
  if (!file.StillReplaces(read)) return false;
  // After the change test: the old file is still the one read.
  beforeRename(file.TargetPath(), file.WrittenHash());
  return file.Commit(&read);
}

ReplacementFile NewMessage::TakeReplacement() {
  if (!writer_ && !failure_) Guarded([&] { Spill(); });
  if (failure_) throw *failure_;
  writer_->Complete();
  if (countsAsWork_) writer_->CountAsWork();
  ReplacementFile taken = std::move(*writer_);
  writer_.reset();
  return taken;
}

// VANTREL.TXT is read (or, when large, opened) before the temporary file
// is created, as a rebuild has always read it before it replaced anything.
void NewMessage::Spill() {
  std::optional<TextReader> large;
  const std::string* header = headerAt_ ? header_.HeldLines(headerName_, large) : nullptr;
  writer_.emplace(ReplacementFile::Create(dosName_, linkRoot_, hostPath_, leftoverPlace_,
                                          asOpened_ ? &*asOpened_ : nullptr));
  if (large) {
    EmitAroundHeader(*large);
  } else {
    // The header text goes into its place, so the whole text is one write;
    // the section's marks in the held bytes become marks in the file.
    if (header != nullptr) {
      held_.insert(*headerAt_, *header);
      if (shownStart_ && *shownStart_ > *headerAt_) *shownStart_ += header->size();
      if (shownEnd_ && *shownEnd_ >= *headerAt_) *shownEnd_ += header->size();
    }
    writer_->WriteBytes(held_);
    const std::size_t start = shownStart_.value_or(0);
    sectionStart_ = start;
    sectionHash_.Add(
        std::string_view(held_).substr(start, shownEnd_.value_or(held_.size()) - start));
    if (shownEnd_) sectionEnd_ = *shownEnd_;
    emitted_ = held_.size();
  }
  headerAt_.reset();
  shownStart_.reset();
  shownEnd_.reset();
  held_.clear();
  held_.shrink_to_fit();
}

// The held bytes go out as if they had been written to the file, the
// section's marks and the large header text copied in at their places (a
// mark at the header's place takes the header into the section).
void NewMessage::EmitAroundHeader(TextReader& header) {
  enum Step { kStart, kHeader, kEnd };
  std::vector<std::pair<std::size_t, Step>> steps{{shownStart_.value_or(0), kStart},
                                                  {*headerAt_, kHeader}};
  if (shownEnd_) steps.emplace_back(*shownEnd_, kEnd);
  std::sort(steps.begin(), steps.end());
  std::size_t done = 0;
  for (const auto& [at, step] : steps) {
    if (at > done) Emit(std::string_view(held_).substr(done, at - done));
    done = std::max(done, at);
    if (step == kStart) {
      sectionStart_ = emitted_;
      sectionHash_ = ContentHash();
    } else if (step == kHeader) {
      CopyHeader(header);
    } else {
      sectionEnd_ = emitted_;
    }
  }
  if (held_.size() > done) Emit(std::string_view(held_).substr(done));
}

// The lines of VANTREL.TXT, each ended by CR LF; "" when there is none.
const std::string& NewMessage::HeaderLines() { return header_.Lines(headerName_); }

}  // namespace vantrel
