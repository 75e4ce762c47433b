// Putting back one report's section inside a GT16 message file that the
// host has changed since the run (the next netmail of the file's ten, a
// message edited). An undo comes here when the message file is neither the
// file the run wrote nor an old one. The calling sequence, for one report:
//
//   std::optional<SectionPutBack> plan = PlanSectionPutBack(...);
//       nullopt: the section changed, cannot be found, or the journal line
//       says nothing of it (a GT15 file, a journal of the first form)
//   ... the report's record checked ...
//   PutBackSection(*plan, ...)   false: the file changed meanwhile
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/settings.h"
#include "platform/files/kept_files.h"
#include "report/report_keeper.h"

namespace vantrel {

// The line of a message file that begins at `start`: where its bytes end
// (its CR, or the end of the file) and where the next line begins. A line
// ends as the host writes it: at a CR, one LF directly after it included.
struct MessageLine {
  std::size_t end = 0;
  std::size_t next = 0;
};
MessageLine MessageLineAt(std::string_view file, std::size_t start);

// Where a GT16 message's own section lies in a message file's bytes, found
// as a run finds it: from the first line that begins with its marker to the
// next line that begins a section, or to the end of the file.
struct ByteSpan {
  std::size_t start = 0;
  std::size_t length = 0;
  friend bool operator==(const ByteSpan&, const ByteSpan&) = default;
};
std::optional<ByteSpan> FindMessageSection(std::string_view file, int sectionNumber);

struct SectionPutBack {
  FileVersion current;  // the message file as read now
  // Every byte of it with the report's section taken from the kept
  // original; nullopt when the section already holds that (an undo stopped
  // after writing it), so only the subject is left to give back.
  std::optional<std::string> putBack;
};

// What an undo can do with report `entry`'s section in the message file
// `messageDosName`, its old bytes in its kept file in `folder`. A dry undo
// gives the bytes the file would hold by then as `planned`, instead of
// reading it.
std::optional<SectionPutBack> PlanSectionPutBack(const Settings& settings,
                                                 const JournalledReport& entry,
                                                 const KeptDirectory& folder,
                                                 std::string_view messageDosName,
                                                 const std::string* planned = nullptr);

// Writes the planned file through the safe replace with the change test;
// true when it was written or nothing was left to write.
bool PutBackSection(const SectionPutBack& plan, std::string_view messageDosName,
                    std::string_view linkRoot);

}  // namespace vantrel
