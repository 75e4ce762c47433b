// The host's echo list, ECHOLIST.BBS: one echo per line, tag in columns 1-7
// and description in columns 10-37. Read once per run into a value that is
// looked up by tag without touching the disk; whether the file is still
// there is asked separately (a report is not written when it has gone).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/settings.h"
#include "support/bounded_text.h"
#include "support/short_text.h"
#include "support/tag_index.h"
#include "support/text.h"

namespace vantrel {

struct EchoEntry {
  BoundedText<7> tag;            // columns 1-7, blanks included
  BoundedText<1> mark;           // column 8
  BoundedText<28> description;   // columns 10-37
  BoundedText<16> column39Text;  // columns 39-54
  BoundedText<7> column57Text;   // columns 57-63
};

// An entry's description as classification reads it: inline, beside the
// index, so that looking a line's tag up waits for memory once at most.
using EchoDescription = ShortText<28>;

class EchoList {
 public:
  const std::vector<EchoEntry>& entries() const { return entries_; }
  // The first entry whose tag equals `tag` exactly, or nullptr.
  const EchoEntry* Find(std::string_view tag) const;
  // That entry's description, or nullptr.
  const EchoDescription* FindDescription(std::string_view tag) const {
    return FindDescription(TagIndex::Pack(TestedPart(tag)));
  }
  const EchoDescription* FindDescription(TagIndex::Packed tag) const {
    const std::optional<std::size_t> at = firstIndexByTag_.Find(tag);
    return at ? &descriptions_[*at] : nullptr;
  }
  // Where the first entry of `tag` stands in entries(), and an entry's
  // description by that place.
  std::optional<std::size_t> FirstIndexOf(std::string_view tag) const {
    return firstIndexByTag_.Find(TestedPart(tag));
  }
  const EchoDescription& DescriptionAt(std::size_t at) const { return descriptions_[at]; }
  // The index slot a Find of `tag` reads, to be fetched ahead.
  const void* SlotAddress(TagIndex::Packed tag) const { return firstIndexByTag_.SlotAddress(tag); }
  // Whether ECHOLIST.BBS is still there: one stat of where it was found,
  // a directory search only when that is gone.
  bool StillPresent(const Settings& settings);

 private:
  friend EchoList LoadEchoList(const Settings& settings);
  std::vector<EchoEntry> entries_;  // in file order
  std::vector<EchoDescription> descriptions_;  // one for each entry
  TagIndex firstIndexByTag_;
  std::string hostPath_;  // where ECHOLIST.BBS was found last
};

// Reads ECHOLIST.BBS (settings.echoListPath). Ends the run with
// HaltWithoutEchoList when it is not there.
EchoList LoadEchoList(const Settings& settings);

// The end of a run whose echo list is missing: "EchoList not found in
// GTPATH, PROGRAM HALTING" on standard error, exit code 1.
[[noreturn]] void HaltWithoutEchoList();

}  // namespace vantrel
