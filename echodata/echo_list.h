// The host's echo list, ECHOLIST.BBS: one echo per line, tag in columns 1-7
// and description in columns 10-37. Loaded once per run, looked up by tag.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/settings.h"
#include "support/bounded_text.h"

namespace vantrel {

struct EchoEntry {
  BoundedText<7> tag;            // columns 1-7, blanks included
  BoundedText<1> mark;           // column 8
  BoundedText<28> description;   // columns 10-37
  BoundedText<16> column39Text;  // columns 39-54
  BoundedText<7> column57Text;   // columns 57-63
};

struct EchoList {
  bool echoListLoaded = false;
  std::vector<EchoEntry> entries;  // in file order
  // Implementation state (index, resolved path) lives here too.
  std::unordered_map<std::string, std::size_t> firstIndexByTag;
  std::string hostPath;  // where ECHOLIST.BBS was found
};

// Makes sure the list is loaded. Ends the run with "EchoList not found in
// GTPATH, PROGRAM HALTING" on standard output and exit code 1 when the file
// is not there, on every call.
void LoadEchoList(EchoList& list, const Settings& settings);
// The first entry whose tag equals `tag` exactly, or nullptr. Calls
// LoadEchoList first.
const EchoEntry* FindEcho(EchoList& list, const Settings& settings, std::string_view tag);

}  // namespace vantrel
