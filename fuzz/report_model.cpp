// The rewrite of one report message worked out from the message file's
// lines alone, independently of the pipeline, for the report fuzzer: which
// lines the rebuilt file must carry over, and the layout of the sections.
#include "fuzz/report_model.h"

#include <algorithm>
#include <iterator>

#include "fuzz/fuzz_host.h"
#include "report/classification.h"
#include "report/report_layout.h"

namespace vantrel::fuzz {
namespace {

bool StartsWith(const std::string& line, std::string_view prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
}

std::string Tested(const std::string& line) { return line.substr(0, 255); }

// The category sections between the headings and the closing line: blocks
// of title, underline and lines, each ended by an empty line, in report
// order; all six with SHOWNONE.
void CheckSections(const std::vector<std::string>& lines, bool showNone, std::int16_t oldDays) {
  int next = 0;
  std::size_t i = 0;
  while (i < lines.size()) {
    while (next < kCategoryCount &&
           lines[i] != CategoryTitle(static_cast<Category>(next), oldDays)) {
      Require(!showNone, "a section is missing under SHOWNONE");
      ++next;
    }
    Require(next < kCategoryCount, "a section out of order or without its title");
    Require(i + 2 < lines.size() && lines[i + 1] == CategoryUnderline(static_cast<Category>(next)),
            "a section without its underline");
    i += 2;
    while (i < lines.size() && !lines[i].empty()) ++i;
    Require(i > 0 && i < lines.size(), "a section without its empty line");
    ++i;
    ++next;
  }
  Require(!showNone || next == kCategoryCount, "sections missing under SHOWNONE");
}

}  // namespace

Expectation Expect(const std::vector<std::string>& lines, bool gt16, int section,
                   const Settings& settings) {
  Expectation e;
  std::size_t end = lines.size();  // one past the message's own text
  if (gt16) {
    const std::string marker = SectionMarker(section);
    std::size_t m = 0;
    while (m < lines.size() && !StartsWith(lines[m], marker)) ++m;
    if (m == lines.size()) {
      e.unchangedReason = "no section " + std::to_string(section);
      return e;
    }
    e.messageStart = m + 1;
    std::size_t next = e.messageStart;
    while (next < lines.size() && !StartsWith(lines[next], kSectionMarkerStart)) ++next;
    end = next < lines.size() ? next + 1 : next;  // the next marker line is copied too
  }
  std::size_t i = e.messageStart;
  while (i < end && FirstWord(lines[i]) != "Conferences") ++i;
  std::size_t j = i + 1;
  while (j < end && FirstWord(lines[j]) != "Conferences") ++j;
  if (i >= end || j >= end) {
    e.unchangedReason = "no conference table";
    return e;
  }
  e.opening = i;
  e.closing = j;
  // Rebuilt before: our opening line, an empty line and the three heading
  // lines, one after the other anywhere among the message's own lines.
  const std::string opening = RebuiltOpeningLine(settings);
  for (std::size_t k = e.messageStart; k + 4 < end && !e.alreadyRebuilt; ++k) {
    e.alreadyRebuilt = Tested(lines[k]) == opening && Tested(lines[k + 1]).empty() &&
                       Tested(lines[k + 2]) == kRebuiltHeadingLines[0] &&
                       Tested(lines[k + 3]) == kRebuiltHeadingLines[1] &&
                       Tested(lines[k + 4]) == kRebuiltHeadingLines[2];
  }
  return e;
}

void CheckRewritten(const std::vector<std::string>& in, const std::vector<std::string>& out,
                    const Expectation& e, const Settings& settings, bool showNone) {
  std::vector<std::string> front(in.begin(), in.begin() + e.messageStart);
  front.insert(front.end(), kHeaderTextLines.begin(), kHeaderTextLines.end());
  front.insert(front.end(), in.begin() + e.messageStart, in.begin() + e.opening);
  front.push_back(RebuiltOpeningLine(settings));
  front.push_back("");
  front.insert(front.end(), std::begin(kRebuiltHeadingLines), std::end(kRebuiltHeadingLines));
  front.push_back("");
  const std::vector<std::string> back(in.begin() + e.closing, in.end());
  Require(out.size() >= front.size() + back.size() + 1, "rewritten message too short");
  Require(std::equal(front.begin(), front.end(), out.begin()),
          "lines before the old table changed");
  Require(std::equal(back.rbegin(), back.rend(), out.rbegin()),
          "closing line or the lines after the table changed");
  const std::size_t closingAt = out.size() - back.size();
  Require(out[closingAt - 1].empty(), "no empty line before the closing line");
  CheckSections(std::vector<std::string>(out.begin() + front.size(), out.begin() + closingAt - 1),
                showNone, 14);
}

}  // namespace vantrel::fuzz
