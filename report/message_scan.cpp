// The scan of one report message's own lines (see message_scan.h).
#include "report/message_scan.h"

#include "report/report_layout.h"
#include "support/text.h"

namespace vantrel {

namespace {

constexpr int kLayoutLineCount = 5;  // opening, empty line, three headings

}  // namespace

MessageScan::MessageScan(const Settings& settings, LineBuffer* tableLines)
    : rebuiltOpening_(RebuiltOpeningLine(settings)),
      tableLines_(tableLines != nullptr ? *tableLines : ownLines_) {
  tableLines_.Clear();
}

void MessageScan::WatchForRebuiltLayout(std::string_view line) {
  const std::string_view expected = layoutLinesMatched_ == 0   ? rebuiltOpening_
                                    : layoutLinesMatched_ == 1 ? std::string_view()
                                                               : kRebuiltHeadingLines[layoutLinesMatched_ - 2];
  if (line == expected) {
    if (++layoutLinesMatched_ == kLayoutLineCount) rebuiltSeen_ = true;
  } else {
    layoutLinesMatched_ = line == rebuiltOpening_ ? 1 : 0;
  }
}

MessageScan::Role MessageScan::See(std::string_view wholeLine) {
  const std::string_view line = TestedPart(wholeLine);
  if (!rebuiltSeen_) WatchForRebuiltLayout(line);
  switch (state_) {
    case State::kHeader: {
      // The first line is only looked at for the opening word; the opening
      // line itself still counts as a header line.
      if (!firstLine_ && UpperCase(WordAt(line, 2)) == "ECHOMAIL") {
        linkAddress_ = LeftChars(RightChars(line, 8), 7);
      }
      firstLine_ = false;
      if (!IsTableLine(line)) return Role::kCopy;
      state_ = State::kInTable;
      return Role::kDrop;
    }
    case State::kInTable:
      tableLines_.Add(line);
      if (!IsTableLine(line)) return Role::kDrop;
      state_ = State::kClosed;
      return Role::kClosing;
    case State::kClosed:
      return Role::kCopy;
  }
  return Role::kCopy;
}

}  // namespace vantrel
