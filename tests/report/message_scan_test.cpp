// Tests of the message scan's decisions: whether a report's own lines hold
// a complete conference table, and whether that table has already been
// rebuilt.
#include "report/message_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

// What the report pass makes of a scanned report.
enum class Decision { kRebuild, kAlreadyRebuilt, kLeaveUnchanged };

// Gives the failure text in the test below a readable word, since a scoped enum has no stream
// output of its own.
const char* NameOf(Decision decision) {
  switch (decision) {
    case Decision::kRebuild:
      return "rebuild";
    case Decision::kAlreadyRebuilt:
      return "already rebuilt";
    case Decision::kLeaveUnchanged:
      return "leave unchanged";
  }
  // Reached just for a value outside the three enumerators; the switch has no default.
  return "?";
}

// Runs the lines of `text` ("\n" ends a line) through a scan for 123/045.
Decision Scan(std::string_view text) {
  Settings settings;
  // The rebuilt layout counts for this address alone: the same layout under 123/046 is still a
  // table to rebuild.
  settings.net = "123";
  settings.node = "045";
  MessageScan scan(settings);
  // Lines reach the scan without their "\n". Without a further "\n", find gives npos and min turns
  // that into the text's size, so an unended last line is still seen. For "a\nb" the scan sees "a"
  // (0 to 1), then "b" (2 to 3), and `at` becomes 4, which ends the loop. A final "\n" adds no
  // empty line.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    scan.See(text.substr(at, end - at));
    at = end + 1;
  }
  // Completeness is asked first, so a rebuilt heading without a closing line would be left
  // unchanged.
  if (!scan.Complete()) return Decision::kLeaveUnchanged;
  return scan.AlreadyRebuilt() ? Decision::kAlreadyRebuilt : Decision::kRebuild;
}

constexpr const char* kHeadingLines =
    "                                                                      Day\n"
    " Status Echo ID        Description                     Source   Last  Old\n"
    " ====== =======        ===========                     =======  ====  ===\n";

TEST(MessageScan, DecidesWhatBecomesOfTheReport) {
  struct Case {
    const char* name;
    std::string message;
    Decision decision;
  };
  // "Conferences" has 11 letters: after 244 blanks it ends at byte 255 and opens the table, after
  // 245 it ends at 256 and does not. The single "Conferences" line left in that second case then
  // cannot both open and close a table.
  const std::vector<Case> cases = {
      {"a normal table",
       "From the link 123/001\n"
       "Conferences available from 123/001:\n"
       " Status  Tag      Description\n"
       "        EABCDEF  An echo\n"
       "Conferences total: 1 listed\n",
       Decision::kRebuild},
      {"the closing line right after the opening line",
       "Conferences available:\nConferences total: 0\n", Decision::kRebuild},
      {"the opening line after leading blanks", "  Conferences here\n  x\nConferences\n",
       Decision::kRebuild},
      {"no opening line", "Just a letter\nconferences in lower case\n", Decision::kLeaveUnchanged},
      {"no closing line", "Conferences available:\n        EABCDEF  An echo\n",
       Decision::kLeaveUnchanged},
      {"Conferences only glued to more text", "Conferences:\nx\nConferences:\n",
       Decision::kLeaveUnchanged},
      {"the word ending at byte 255 counts",
       std::string(244, ' ') + "Conferences\nx\nConferences\n", Decision::kRebuild},
      {"the word cut at byte 255 does not",
       std::string(245, ' ') + "Conferences\nx\nConferences\n", Decision::kLeaveUnchanged},
      {"the rebuilt layout",
       std::string("From the link 123/001\n"
                   "Conferences Available at 123/045:\n"
                   "\n") +
           kHeadingLines + "\nConferences total: 1 listed\n",
       Decision::kAlreadyRebuilt},
      {"the rebuilt layout for another address",
       std::string("Conferences Available at 123/046:\n\n") + kHeadingLines +
           "Conferences total: 1\n",
       Decision::kRebuild},
      {"the rebuilt opening line without the headings",
       "Conferences Available at 123/045:\n\n        EABCDEF  An echo\nConferences total: 1\n",
       Decision::kRebuild},
      {"the headings without the empty line",
       std::string("Conferences Available at 123/045:\n") + kHeadingLines +
           "Conferences total: 1\n",
       Decision::kRebuild},
  };
  // The trace names the failing case, and the message prints the scanned text with it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decision decision = Scan(c.message);
    EXPECT_EQ(decision, c.decision) << NameOf(decision) << " for:\n" << c.message;
  }
}

}  // namespace
}  // namespace vantrel
