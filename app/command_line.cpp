// The command line: the table of options (the one place an option is
// added), the parse into a CommandLine and the text of --help.
#include "app/command_line.h"

#include <algorithm>

#include "app/version.h"
#include "support/text.h"

namespace vantrel {

namespace {

struct Option {
  std::string_view shortName;  // "" when the option has none
  std::string_view longName;
  bool CommandLine::*given;  // the field that tells it was given
  bool withSetup;  // false: given with SETUP it is a usage error
  // For --help; a "\n" starts a further line of the same column.
  std::string_view help;
};

constexpr Option kOptions[] = {
    {"-h", "--help", &CommandLine::help, true, "show this text and end"},
    {"-V", "--version", &CommandLine::version, true, "show the version and end"},
    {"-n", "--dry-run", &CommandLine::dryRun, false,
     "write nothing: show on standard output what each report\n"
     "would be rewritten as (MESSAGE.CTL only read, no screen)"},
    {"-v", "--verbose", &CommandLine::verbose, true,
     "one line per report as it is done, and the totals"},
    {"", "--undo", &CommandLine::undo, false,
     "give back what the newest kept run rewrote\n"
     "(VANTREL.OLD beside MESSAGE.CTL); no screen is drawn;\n"
     "with -n only say what it would give back"},
    {"", "--check", &CommandLine::check, false,
     "write nothing: say what a run would find (settings,\n"
     "drives, host files, today, MAILIN, reports waiting),\n"
     "and what would end it; exit 0 when a run would work"},
};

constexpr std::string_view kTryHelp = " (try vantrel --help)";

const Option* FindOption(std::string_view word) {
  for (const Option& option : kOptions) {
    if (word == option.longName || (!option.shortName.empty() && word == option.shortName)) {
      return &option;
    }
  }
  return nullptr;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool setup = false;
  std::string unknown;
  std::string notWithSetup;  // the first option, as given, that SETUP excludes
  for (const std::string& word : arguments) {
    if (word.starts_with("-")) {
      const Option* option = FindOption(word);
      if (option == nullptr) {
        if (unknown.empty()) unknown = word;
        continue;
      }
      if (!option->withSetup && notWithSetup.empty()) notWithSetup = word;
      if (line.action == CommandAction::kRun && option->given == &CommandLine::help) {
        line.action = CommandAction::kHelp;
      }
      if (line.action == CommandAction::kRun && option->given == &CommandLine::version) {
        line.action = CommandAction::kVersion;
      }
      line.*option->given = true;
      continue;
    }
    const std::string upper = UpperCase(word);
    if (upper == "SETUP") setup = true;
    if (upper == "NOECHONAME") line.showEchoNames = false;
    if (upper == "SHOWNONE") line.showNone = true;
  }

  if (!unknown.empty()) {
    line.action = CommandAction::kUsageError;
    line.usageError = "Unknown option: " + unknown + std::string(kTryHelp);
  } else if (line.action != CommandAction::kRun) {
    // --help or --version, the first of them, wins over everything else.
  } else if (setup && !notWithSetup.empty()) {
    line.action = CommandAction::kUsageError;
    line.usageError = notWithSetup + " cannot be used with SETUP" + std::string(kTryHelp);
  } else if (setup) {
    line.action = CommandAction::kSetup;
  } else if (line.undo && line.check) {
    line.action = CommandAction::kUsageError;
    line.usageError = "--undo cannot be used with --check" + std::string(kTryHelp);
  } else if (line.undo) {
    line.action = CommandAction::kUndo;
  } else if (line.check) {
    line.action = CommandAction::kCheck;
  }
  return line;
}

std::string VersionLine() { return "vantrel " + std::string(kVersion); }

std::string UsageText() {
  std::string text =
      "Usage: vantrel [OPTION]... [NOECHONAME] [SHOWNONE]\n"
      "       vantrel SETUP\n"
      "       vantrel --undo [-n] [--verbose]\n"
      "       vantrel --check\n"
      "Rewrites every new ECHOMAIL REPORT message of the GT host in GTPATH into six\n"
      "sections, in place.\n"
      "\n"
      "Words (in any mix of case; other words are ignored):\n"
      "  SETUP               ask four questions and write VANTREL.CNF\n"
      "  NOECHONAME          keep each conference line's own description\n"
      "  SHOWNONE            show empty sections too, with \" None!\"\n"
      "\n"
      "Options:\n";
  constexpr std::size_t kHelpColumn = 22;
  for (const Option& option : kOptions) {
    std::string names = "  ";
    names += option.shortName.empty() ? "    " : std::string(option.shortName) + ", ";
    names += option.longName;
    names.resize(std::max(kHelpColumn, names.size() + 2), ' ');
    std::string_view help = option.help;
    for (std::size_t end; (end = help.find('\n')) != std::string_view::npos;) {
      text += names + std::string(help.substr(0, end)) + "\n";
      names.assign(kHelpColumn, ' ');
      help.remove_prefix(end + 1);
    }
    text += names + std::string(help) + "\n";
  }
  text +=
      "\n"
      "Environment:\n"
      "  GTPATH              the host's main directory: a host path or a DOS name\n"
      "  VANTREL_DRIVE_X     the host directory that holds DOS drive X\n"
      "  VANTREL_YEARS_BACK  today is the system's date this many years back (0-99)\n"
      "  VANTREL_TODAY       today is this date, YYYY-MM-DD (not with the above)\n"
      "  VANTREL_KEEP        how many kept runs VANTREL.OLD holds, 0 to 999 (7)\n"
      "  VANTREL_LOG         a file a run and --undo append their lines to\n"
      "  NO_COLOR            draw the status screen without colour\n"
      "  TERM                \"dumb\" counts as no terminal\n"
      "\n"
      "Exit codes:\n"
      "  0                   the run or the setup ended normally\n"
      "  1                   a fatal condition (\"Error: ...\"), a missing echo list,\n"
      "                      a run that went on past a missing message file;\n"
      "                      --undo: a report not undone, or nothing to undo\n"
      "  2-5, 100, 101       an input or output failure (\"Runtime error N: ...\")\n"
      "  64                  a usage error: an unknown option, or -n or --undo with\n"
      "                      SETUP\n"
      "  75                  try later: another run holds the message base\n"
      "  70                  a fault of the program itself (\"Internal error: ...\")\n"
      "  203                 no memory left\n";
  return text;
}

}  // namespace vantrel
