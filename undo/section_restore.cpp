// Putting back one report's section in a changed GT16 message file (see
// section_restore.h).
#include "undo/section_restore.h"

#include <limits>

#include "report/report_layout.h"
#include "report/report_pass.h"
#include "support/content_hash.h"

namespace vantrel {

// With no CR left, both fields are the file size, so a caller that walks by `next` stops. From 0,
// "AB\r\nC" gives {2, 4} and "AB\rC" gives {2, 3}; an LF without a CR before it ends no line.
MessageLine MessageLineAt(std::string_view file, std::size_t start) {
  const std::size_t cr = file.find('\r', start);
  if (cr == std::string_view::npos) return {file.size(), file.size()};
  const std::size_t next = cr + 1 < file.size() && file[cr + 1] == '\n' ? cr + 2 : cr + 1;
  return {cr, next};
}

std::optional<ByteSpan> FindMessageSection(std::string_view file, int sectionNumber) {
  const std::string marker = SectionMarker(sectionNumber);
  std::optional<std::size_t> start;
  for (std::size_t at = 0; at < file.size();) {
    const MessageLine bounds = MessageLineAt(file, at);
    const std::string_view line = file.substr(at, bounds.end - at);
    // The line that sets `start` is not also tested as the section's end.
    if (!start) {
      if (line.starts_with(marker)) start = at;
    } else if (line.starts_with(kSectionMarkerStart)) {
      return ByteSpan{*start, at - *start};
    }
    at = bounds.next;
  }
  if (!start) return std::nullopt;
  return ByteSpan{*start, file.size() - *start};
}

std::optional<SectionPutBack> PlanSectionPutBack(const Settings& settings,
                                                 const JournalledReport& entry,
                                                 const KeptDirectory& folder,
                                                 std::string_view messageDosName,
                                                 const std::string* planned) {
  if (!IsGt16(settings) || !entry.sections) return std::nullopt;
  const JournalledReport::Sections& journalled = *entry.sections;
  const std::optional<std::string> old =
      folder.Read(entry.keptFile, std::numeric_limits<std::uint64_t>::max(), "too large");
  // The length is compared with what remains after oldStart, since a sum of two journalled numbers
  // could wrap; the test before it keeps the subtraction from going below zero. In a 100-byte kept
  // file with oldStart 90, oldLength may be at most 10.
  if (!old || HashOf(*old) != entry.oldHash || journalled.oldStart > old->size() ||
      journalled.oldLength > old->size() - journalled.oldStart) {
    return std::nullopt;
  }
  std::optional<FileVersion> current =
      planned ? FileVersion{*planned, {}, {}} : ReadFileVersion(messageDosName);
  if (!current) return std::nullopt;
  const int sectionNumber = LocateMessage(settings, entry.messageNumber).sectionNumber;
  // Searched for by marker, because oldStart is an offset in the kept file, and an earlier section
  // that changed in length shifts this one.
  const std::optional<ByteSpan> span = FindMessageSection(current->bytes, sectionNumber);
  if (!span) return std::nullopt;

  const std::string_view now = std::string_view(current->bytes).substr(span->start, span->length);
  const std::string_view before =
      std::string_view(*old).substr(journalled.oldStart, journalled.oldLength);
  std::optional<std::string> putBack;
  // Equal bytes leave `putBack` empty and still give a plan. Otherwise both length and hash must
  // match what the journal says the run wrote.
  if (now != before) {
    if (now.size() != journalled.newLength || HashOf(now) != journalled.newHash) {
      return std::nullopt;
    }
    // With the section at 100, 40 bytes long, and 25 old bytes, the result is bytes 0 to 99, the
    // 25, then everything from 140 on.
    putBack.emplace(current->bytes.substr(0, span->start));
    putBack->append(before);
    putBack->append(std::string_view(current->bytes).substr(span->start + span->length));
  }
  // `now` is a view into these bytes, so they are moved only after its last use.
  SectionPutBack plan{std::move(*current), std::move(putBack)};
  return plan;
}

bool PutBackSection(const SectionPutBack& plan, std::string_view messageDosName,
                    std::string_view linkRoot) {
  if (!plan.putBack) return true;
  return ReplaceUnlessChanged(plan.current, *plan.putBack, messageDosName, linkRoot);
}

}  // namespace vantrel
