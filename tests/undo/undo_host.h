// A message base for the tests of keeping and undoing: MESSAGE.CTL and
// GTMSGS in a temporary tree, and a report rewritten the way the commit of
// a run does it (old bytes kept, new bytes renamed in, the record marked).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/control_file.h"
#include "host/control_record.h"
#include "host/settings.h"
#include "support/content_hash.h"
#include "tests/testing/fixtures.h"
#include "undo/kept_runs.h"

namespace vantrel::testing {

class UndoHost {
 public:
  UndoHost() {
    settings.messageBase = tree.Path("MSGS");
    settings.hostVersion = HostVersion::kGt16;
    tree.MakeDirectory("MSGS/GTMSGS");
  }

  // A control record of a report message: its number, its subject, and a
  // byte pattern elsewhere so that every byte is seen to come back.
  static std::string Record(std::uint16_t number, std::string_view subject) {
    std::string record(kRecordSize, '\0');
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>(i * 7 + 1);
    record[0] = 0;
    record[1] = static_cast<char>(number & 0xFF);
    record[2] = static_cast<char>(number >> 8);
    record.replace(ControlRecord::kSubjectOffset, subject.size() + 1, std::string(subject) + '\0');
    return record;
  }

  void WriteControl(const std::string& bytes) const { tree.Write("MSGS/MESSAGE.CTL", bytes); }
  std::string Control() const { return tree.Read("MSGS/MESSAGE.CTL"); }
  void WriteMessage(std::string_view name, std::string_view bytes) const {
    tree.Write("MSGS/GTMSGS/" + std::string(name), bytes);
  }
  std::string Message(std::string_view name) const {
    return tree.Read("MSGS/GTMSGS/" + std::string(name));
  }

  // Rewrites the report of record `index` in message file `name`.
  void Rewrite(KeptOriginals& keeping, std::string_view name, std::uint32_t index,
               std::string_view newBytes) const {
    std::string control = Control();
    ControlRecord record;
    std::copy_n(control.begin() + index * kRecordSize, kRecordSize, record.bytes.begin());
    const std::string messageHostPath = tree.Path("MSGS/GTMSGS/" + std::string(name));
    JournalledReport report;
    report.messageFile = name;
    report.messageNumber = record.messageNumber();
    report.recordIndex = index;
    report.oldSubject = record.Field(ControlRecord::kSubjectOffset);
    report.oldHash = HashOf(tree.Read("MSGS/GTMSGS/" + std::string(name)));
    report.newHash = HashOf(newBytes);
    keeping.Keep(messageHostPath, report);
    tree.Write("MSGS/GTMSGS/new", newBytes);
    std::filesystem::rename(tree.Path("MSGS/GTMSGS/new"), messageHostPath);
    MarkSubject(record);
    std::copy(record.bytes.begin(), record.bytes.end(), control.begin() + index * kRecordSize);
    WriteControl(control);
  }

  // The names in VANTREL.OLD, sorted.
  std::vector<std::string> KeptRuns() const {
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry :
         std::filesystem::directory_iterator(tree.Path("MSGS/VANTREL.OLD"), missing)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempTree tree;
  Settings settings;
};

}  // namespace vantrel::testing
