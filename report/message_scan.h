// What one report message's own lines say, seen one line at a time as the
// message file is read: the link's address from its header, where its
// conference table opens and closes, the table's lines (their first 255
// bytes) and whether the message has already been rebuilt. It also tells the
// reader what becomes of each line in the rebuilt message.
#pragma once

#include <string>
#include <string_view>

#include "host/settings.h"
#include "support/line_buffer.h"

namespace vantrel {

class MessageScan {
 public:
  // The table's lines go into `tableLines` (cleared first: a run hands the
  // same buffer to the scan of every report), or into one of the scan's own.
  explicit MessageScan(const Settings& settings, LineBuffer* tableLines = nullptr);
  MessageScan(const MessageScan&) = delete;
  MessageScan& operator=(const MessageScan&) = delete;

  // What the rebuilt message does with a line.
  enum class Role {
    kCopy,     // copied unchanged
    kDrop,     // part of the old table: not copied
    kClosing,  // the table's closing line: the rebuilt table, then the line
  };
  // The next own line (its first 255 bytes are all that count).
  Role See(std::string_view line);

  // An opening and, later, a closing line were seen.
  bool Complete() const { return state_ == State::kClosed; }
  // Our rebuilt opening line, an empty line and the three heading lines
  // stand one after the other somewhere among the lines.
  bool AlreadyRebuilt() const { return rebuiltSeen_; }
  // The link's address: from the last ECHOMAIL line of the header (the
  // first line and the lines after the opening line do not count).
  const std::string& linkAddress() const { return linkAddress_; }
  // The lines after the opening line, up to and including the closing line.
  const LineBuffer& tableLines() const { return tableLines_; }

 private:
  enum class State { kHeader, kInTable, kClosed };
  void WatchForRebuiltLayout(std::string_view line);

  std::string rebuiltOpening_;
  State state_ = State::kHeader;
  bool firstLine_ = true;
  std::string linkAddress_;
  LineBuffer ownLines_;
  LineBuffer& tableLines_;
  int layoutLinesMatched_ = 0;
  bool rebuiltSeen_ = false;
};

}  // namespace vantrel
