// The rewrite of one report message worked out from the message file's
// lines alone (see report_model.cpp), for the report fuzzer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/settings.h"

namespace vantrel::fuzz {

// What the message file should become.
struct Expectation {
  std::size_t messageStart = 0;  // first line of the message's own text
  std::size_t opening = 0;       // the old table's opening line
  std::size_t closing = 0;       // its closing line
  std::string unchangedReason;   // not empty: the message is left as it was
  bool alreadyRebuilt = false;
};

// The expectation for a message file of the given lines; `section` counts
// on a GT16 host only.
Expectation Expect(const std::vector<std::string>& lines, bool gt16, int section,
                   const Settings& settings);

// Stops the run unless `out` is the rebuilt form of `in`: every line before
// the old table (with the header text in front of the message's own lines),
// the rebuilt headings, the sections in their order, then the closing line
// and everything after it.
void CheckRewritten(const std::vector<std::string>& in, const std::vector<std::string>& out,
                    const Expectation& e, const Settings& settings, bool showNone);

}  // namespace vantrel::fuzz
