// Shared by the hostile-input tests: a small sound GT15 host tree, whole
// in-process runs of the program on it, and snapshots of a tree (kind,
// permission bits and bytes of every entry) to show what a run wrote.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "platform/files/record_file.h"
#include "platform/files/run_lock.h"
#include "tests/testing/control_records.h"
#include "tests/testing/fixtures.h"

namespace vantrel::hostile {

namespace fs = std::filesystem;
using testing::Dos;
using testing::TempTree;

// Today is stamp 2995 (days since 1 January 1987).
constexpr int kYear = 1995, kMonth = 3, kDay = 15;
constexpr const char* kGtPath = "C:\\GT";

// Message 1: a report from link 001/002 with one echo of each kind that
// matters here.
constexpr const char* kReport =
    "By: NETMAIL SYSTEM\n"
    "AREAFIX ECHOMAIL REPORT for 001/002.\n"
    "Conferences available at 123/045 for 001/002:\n"
    " Status Echo ID        Description\n"
    "   +    EFROMYO        From you echo\n"
    "   \xFB    ETOYOUE        To you echo\n"
    "        EAVAILA        Available echo\n"
    "        ESPONSO        Sponsored echo\n"
    "Conferences listed: 4\n"
    "--- tail\n";

inline std::string Record(std::uint16_t messageNumber, std::string_view first,
                          std::string_view subject) {
  return testing::ControlRecordBytes(
      {.number = messageNumber, .firstName = first, .subject = subject});
}
inline std::string ReportRecord(int messageNumber) {
  return Record(messageNumber, "NETMAIL SYSTEM", "ECHOMAIL REPORT");
}
inline std::string PlainRecord(int messageNumber) {
  return Record(messageNumber, "Pat Doyle", "Hello");
}

// Bytes of every value but Ctrl-Z (which would end a configuration file at
// once), CR and LF included, the same for every run.
inline std::string Garbage(std::size_t size, std::uint32_t seed) {
  std::string bytes;
  bytes.reserve(size);
  std::uint32_t x = seed;
  while (bytes.size() < size) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const char c = static_cast<char>(x >> 24);
    if (c != '\x1A') bytes += c;
  }
  return bytes;
}

// The sound GT15 host: GTPATH C:\GT, message base C:\MSGS, mail drive M.
inline void WriteHost(const TempTree& tree) {
  tree.Write("c/GT/VANTREL.CNF", Dos("OD=14\nRF=ROUTING.BBS\nMD=M\nVE=15\n"));
  tree.Write("c/GT/SCHEDULE.BBS", Dos("NET 123\nNODE 45\n"));
  tree.Write("c/GT/GT.CNF", Dos("BB=C:\\GT\n"));
  tree.Write("c/GT/GTMDIR.BBS", Dos("1 ~C:\\MSGS\n"));
  tree.Write("c/GT/ECHOLIST.BBS", Dos("EFROMYO  Echo list: from you\n"));
  tree.Write("c/GT/ROUTING.BBS", Dos("ROUTING INSTRUCTIONS\n"
                                     " x EFROMYO y 001/002\n"
                                     " x ETOYOUE y 003/004\n"
                                     " x EAVAILA y 003/004\n"
                                     " x ESPONSO y\n"
                                     "END\n"));
  for (const char* name : {"F2992MYO.EFR", "F2990OUE.ETO", "F2994ILA.EAV"}) {
    tree.Write(std::string("m/MAILIN/") + name, "");
  }
  tree.Write("c/MSGS/MESSAGE.CTL", PlainRecord(2) + ReportRecord(1));
  tree.Write("c/MSGS/GTMSGS/00001.MSG", Dos(kReport));
  tree.Write("c/MSGS/GTMSGS/00002.MSG", Dos("Plain message\n"));
}

struct RunResult {
  int exitCode;
  std::string output;
  std::string error;
};

// A whole run on the tree, the system's date being `systemYear` and today's
// month and day, its lines shown for a `reader` of that character set.
inline RunResult RunOn(const TempTree& tree, const std::string& gtPath,
                       std::vector<std::string> arguments = {}, int systemYear = kYear,
                       ReaderCharset reader = ReaderCharset::kCodePage437) {
  testing::FixedDate date(systemYear, kMonth, kDay);
  testing::ScopedEnv gt("GTPATH", gtPath);
  testing::ScopedEnv c("VANTREL_DRIVE_C", tree.Path("c"));
  testing::ScopedEnv m("VANTREL_DRIVE_M", tree.Path("m"));
  testing::ScopedEnv q("VANTREL_DRIVE_Q", std::nullopt);
  testing::CapturedConsole console("", reader);
  const int code = RunProgram(std::move(arguments), nullptr);
  return {code, console.Output(), console.Error()};
}

// Holds the lock of the message base as another run would.
class HeldLock {
 public:
  HeldLock(const std::string& controlPath, RunLockMode mode)
      : file_(RecordFile::TryOpen(controlPath)) {
    if (file_) lock_ = RunLock::Take(controlPath, *file_, mode);
    EXPECT_TRUE(lock_.has_value());
  }

 private:
  std::optional<RecordFile> file_;
  std::optional<RunLock> lock_;
};

// Every entry of a tree: its kind, permission bits and (for files) bytes.
struct Entry {
  bool directory;
  unsigned mode;
  std::string bytes;
  bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

inline std::ostream& operator<<(std::ostream& out, const Entry& entry) {
  return out << (entry.directory ? "directory " : "file ") << std::oct << entry.mode << std::dec
             << " of " << entry.bytes.size() << " bytes";
}

inline Snapshot Take(const TempTree& tree) {
  Snapshot snapshot;
  for (const auto& item : fs::recursive_directory_iterator(tree.root())) {
    const fs::file_status status = fs::symlink_status(item.path());
    Entry entry{status.type() == fs::file_type::directory,
                static_cast<unsigned>(status.permissions()) & 07777, ""};
    const std::string relative = testing::BytesOfPath(fs::relative(item.path(), tree.root()));
    if (!entry.directory) entry.bytes = tree.Read(relative);
    snapshot[relative] = entry;
  }
  return snapshot;
}

// A snapshot without the runs kept for undo (VANTREL.OLD in the message
// base), whose folders are named by the time of their run.
inline Snapshot WithoutKeptRuns(Snapshot snapshot) {
  std::erase_if(snapshot,
                [](const auto& item) { return item.first.starts_with("c/MSGS/VANTREL.OLD"); });
  return snapshot;
}

// The names in VANTREL.OLD, sorted.
inline std::vector<std::string> KeptRuns(const TempTree& tree) {
  std::vector<std::string> names;
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(tree.Path("c/MSGS/VANTREL.OLD"), missing)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The message base (MESSAGE.CTL and the message files).
inline Snapshot MessageBase(const Snapshot& snapshot) {
  Snapshot base;
  for (const auto& [path, entry] : snapshot) {
    if (path.starts_with("c/MSGS")) base[path] = entry;
  }
  return WithoutKeptRuns(base);
}

}  // namespace vantrel::hostile
