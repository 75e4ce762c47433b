// Shared pieces of the fuzz targets: one small host tree per process in a
// temporary directory, the DOS line split that the checks compare against,
// and the stop for a broken property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/settings.h"
#include "tests/testing/fixtures.h"

namespace vantrel::fuzz {

// The own address of the tree's system (SCHEDULE.BBS) and the subject its
// reports carry.
inline constexpr std::string_view kNet = "123";
inline constexpr std::string_view kNode = "045";
inline constexpr std::string_view kOwnReportSubject = "123/045 - ECHOMAIL REPORT";
inline constexpr std::string_view kPlainReportSubject = "ECHOMAIL REPORT";

// The lines of the tree's VANTREL.TXT as a rebuilt report carries them (the
// file goes on after a Ctrl-Z that must not be copied).
inline const std::vector<std::string> kHeaderTextLines = {"Rebuilt by the fuzz host",
                                                          "Second header line"};

// A complete, valid echomail report from link 123/001 whose table holds an
// echo of every category of the tree's routing table.
std::string ValidReport();

// The host tree: GTPATH is its root and drive M: maps to it (M:\MAILIN).
// Made on first use and kept for the whole process. The current directory
// stays where the fuzzer started (it reads its corpus by relative names),
// except inside a RunScope.
class FuzzHost {
 public:
  static FuzzHost& Instance();

  // While it lives, the current directory is the tree's RUN directory,
  // which a run must leave as empty as it found it.
  class RunScope {
   public:
    explicit RunScope(const FuzzHost& host);
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

   private:
    std::string previous_;
  };

  const std::string& root() const { return tree_.root(); }
  std::string Path(std::string_view relative) const { return tree_.Path(relative); }
  void Write(std::string_view relative, std::string_view bytes) const {
    tree_.Write(relative, bytes);
  }
  std::string Read(std::string_view relative) const { return tree_.Read(relative); }

  // Names in a directory of the tree, sorted.
  std::vector<std::string> Entries(std::string_view relative) const;
  // Removes everything inside a directory of the tree.
  void Clear(std::string_view relative) const;
  // Writes the valid host files again (VANTREL.CNF, SCHEDULE.BBS, GT.CNF,
  // GTMDIR.BBS, ECHOLIST.BBS, ROUTING.BBS), as a target may overwrite one.
  void WriteHostFiles() const;

  // Settings as start-up would fill them from the valid host files, for
  // host version "15" or "16".
  Settings MakeSettings(std::string_view hostVersion) const;

  // The valid host files, by name.
  std::string VantrelCnf() const;
  std::string GtCnf() const;
  std::string GtmDir() const;
  static std::string Schedule();
  static std::string EchoListBbs();
  static std::string RoutingBbs();

 private:
  FuzzHost();
  std::string startDirectory_;  // before the tree is made (it enters itself)
  testing::TempTree tree_;
};

// The lines of DOS text: a line ends at CR, one LF right after it belongs to
// the line end, a last line without end is a line too, and every other byte
// (LF alone, Ctrl-Z) is part of a line.
std::vector<std::string> SplitDosLines(std::string_view bytes);
// Lines each followed by CR LF.
std::string JoinDosLines(const std::vector<std::string>& lines);

// The first word of the first 255 bytes of a line (words are separated by
// blanks).
std::string FirstWord(std::string_view line);

// A 31-byte character field of a control record as the program reads it:
// the bytes before its first NUL, or empty when it has none.
std::string FieldText(std::string_view record, std::size_t offset);

// Prints what broke, and the input in hex, then aborts so that libFuzzer
// saves the input.
[[noreturn]] void Broken(std::string_view what, std::string_view detail = "");

inline void Require(bool holds, std::string_view what, std::string_view detail = "") {
  if (!holds) Broken(what, detail);
}

}  // namespace vantrel::fuzz
