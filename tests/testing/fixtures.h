// Shared test fixtures: temporary host trees, scoped environment variables,
// a fixed local date, captured console streams, and observing an end of the
// run in-process.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/clock.h"
#include "platform/process/program_end.h"
#include "platform/process/shown_text.h"

namespace vantrel::testing {

// A fresh temporary directory, removed with everything in it at the end.
// While it lives, the current directory is the directory itself (a DOS name
// without a drive is found there), restored afterwards.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  // root + "/" + relative
  std::string Path(std::string_view relative) const;
  // Writes bytes exactly (parents created).
  void Write(std::string_view relative, std::string_view bytes) const;
  void MakeDirectory(std::string_view relative) const;
  std::string Read(std::string_view relative) const;
  bool Exists(std::string_view relative) const;
  // The names in a directory (hidden ones too), sorted: what a step left
  // there.
  std::vector<std::string> Names(std::string_view relative) const;

 private:
  std::string root_;
  std::string previousDirectory_;
};

// The file system's path of the program's bytes (on Windows: code page 437),
// for std::filesystem calls in tests.
std::filesystem::path FileSystemPath(const std::string& path);
// A relative path of the file system as the program's bytes, with "/"
// between components (on Windows: code page 437, not the ANSI code page).
std::string BytesOfPath(const std::filesystem::path& path);

// Sets (or, with nullopt, unsets) an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Fixes the local date for a scope.
class FixedDate {
 public:
  FixedDate(int year, int month, int day) { FixLocalDateForTesting(CalendarDate{year, month, day}); }
  ~FixedDate() { FixLocalDateForTesting(std::nullopt); }
};

// Captures standard output and error, and feeds standard input, for a scope.
// The lines are shown as for a code page 437 reader (the host's bytes as they
// are, control bytes as `\xNN`), whatever the locale of the test run; a test
// of another reader names it.
class CapturedConsole {
 public:
  explicit CapturedConsole(std::string input = "",
                           ReaderCharset reader = ReaderCharset::kCodePage437);
  ~CapturedConsole();
  std::string Output() const { return output_.str(); }
  std::string Error() const { return error_.str(); }

 private:
  std::istringstream input_;
  std::ostringstream output_;
  std::ostringstream error_;
};

// Makes files and directories immutable for a scope (the file system's
// immutable flag, which holds for root too): the stand-in for a read-only
// message base. Set() is false where the file system has no such flag; the
// caller then skips its test.
class Immutable {
 public:
  Immutable() = default;
  ~Immutable();
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  bool Set(const std::string& path);

 private:
  std::vector<std::string> paths_;
};

// Runs `body` and returns the ProgramEnd it threw, or nullopt when it
// returned normally.
std::optional<ProgramEnd> EndOf(const std::function<void()>& body);

// Bytes with "\n" replaced by "\r\n", for writing expected DOS text.
std::string Dos(std::string_view lines);

}  // namespace vantrel::testing
