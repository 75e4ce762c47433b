// The command line, parsed once into a value: the DOS words (SETUP,
// NOECHONAME, SHOWNONE, in any mix of case; any other word is a usage
// error) and the options (a word beginning with "-", matched exactly; short
// options combine, "-nv", and one that takes a file may end a group,
// "-nvc FILE").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// What the run does, decided from the whole command line: unknown options
// and words first, then the first of --help and --version, then SETUP,
// then --undo, then --check.
enum class CommandAction { kRun, kSetup, kHelp, kVersion, kUndo, kCheck, kUsageError };

// The exit code of a usage error (BSD's EX_USAGE).
inline constexpr int kUsageErrorExitCode = 64;

struct CommandLine {
  CommandAction action = CommandAction::kRun;
  // kUsageError: the lines for standard error, one for each unknown
  // option or word in argument order, joined by "\n".
  std::string usageError;
  bool showEchoNames = true;  // false with NOECHONAME
  bool showNone = false;      // true with SHOWNONE
  // The options, each given by its short or its long name.
  bool help = false;                      // -h, --help
  bool version = false;                   // -V, --version
  bool dryRun = false;                    // -n, --dry-run
  bool verbose = false;                   // -v, --verbose
  bool undo = false;                      // --undo
  bool check = false;                     // --check
  bool config = false;                    // -c FILE, --config FILE, --config=FILE
  std::optional<std::string> configFile;  // the settings file named (the last given)
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help: the words, the options, the settings file, the
// environment, the exit codes; every line ends with "\n".
std::string UsageText();

// The line of --version, "vantrel" and the version.
std::string VersionLine();

}  // namespace vantrel
