// The command line: the table of options (the one place an option is
// added), the parse into a CommandLine and the text of --help.
#include "app/command_line.h"

#include <algorithm>
#include <cstddef>

#include "app/version.h"
#include "support/text.h"

namespace vantrel {

namespace {

// Turns the argument list into one CommandLine value and builds the texts of --help and --version.
// The option table serves both sides: the parser looks words up in it, and the help text prints
// its rows. Parsing goes left to right, setting fields and collecting problems without stopping at
// the first one. What to do is settled after the last argument, because SETUP may stand before or
// after an option it excludes.
struct Option {
  char shortName;  // 0 when the option has none
  std::string_view longName;
  // A pointer to member, so one line in the parser can set whichever field belongs to the option.
  // Its value also serves as the option's identity where --help and --version are told apart.
  bool CommandLine::*given;  // the field that tells it was given
  bool withSetup;            // false: given with SETUP it is a usage error
  bool takesFile;            // the next argument (or "=FILE" after the long name) is a file
  // For --help; a "\n" starts a further line of the same column.
  std::string_view help;
};

// Row order is the order of the lines in --help. A new row needs a bool field in CommandLine to
// point to, and an option that selects an action of its own also needs a branch in Finish.
constexpr Option kOptions[] = {
    {'h', "--help", &CommandLine::help, true, false, "show this text and end"},
    {'V', "--version", &CommandLine::version, true, false, "show the version and end"},
    {'n', "--dry-run", &CommandLine::dryRun, false, false,
     "write nothing: show on standard output what each report\n"
     "would be rewritten as (MESSAGE.CTL only read, no screen)"},
    {'v', "--verbose", &CommandLine::verbose, true, false,
     "one line per report as it is done, and the totals"},
    {0, "--undo", &CommandLine::undo, false, false,
     "give back what the newest kept run rewrote\n"
     "(VANTREL.OLD beside MESSAGE.CTL); no screen is drawn;\n"
     "with -n only say what it would give back"},
    {0, "--check", &CommandLine::check, false, false,
     "write nothing: say what a run would find (settings,\n"
     "drives, host files, today, MAILIN, reports waiting),\n"
     "and what would end it; exit 0 when a run would work"},
    {'c', "--config", &CommandLine::config, true, true,
     "read the settings from FILE (see \"Settings file\")"},
};

constexpr std::string_view kTryHelp = " (try vantrel --help)";
// Kept in upper case, because a word is compared after being upper-cased. A new word also needs
// its own line in Word, or it would be accepted without effect.
constexpr std::string_view kWords[] = {"SETUP", "NOECHONAME", "SHOWNONE"};

// The whole name must match, with case and leading dashes: "--verb" finds nothing, and a bare "--"
// is an unknown option, not an end-of-options mark.
const Option* FindLong(std::string_view name) {
  for (const Option& option : kOptions) {
    if (name == option.longName) return &option;
  }
  return nullptr;
}

const Option* FindShort(char name) {
  for (const Option& option : kOptions) {
    // The test for 0 keeps options without a short name from matching a zero character.
    if (option.shortName != 0 && name == option.shortName) return &option;
  }
  return nullptr;
}

// The parse, argument by argument: every problem is kept, in argument
// order, and decides the action before anything else.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  CommandLine Parse() {
    for (next_ = 0; next_ < arguments_.size();) {
      // The index moves on before the word is handled, so TakeFile finds the following argument
      // there and can consume it too.
      const std::string& word = arguments_[next_++];
      // Tested before the single dash, which would match these words as well.
      if (word.starts_with("--")) {
        LongOption(word);
      } else if (word.starts_with("-")) {
        ShortOptions(word);
      } else {
        Word(word);
      }
    }
    return Finish();
  }

 private:
  void Apply(const Option& option, const std::string& asGiven) {
    // Just the first such option is remembered, for the message. Whether it matters is known once
    // all words are read.
    if (!option.withSetup && notWithSetup_.empty()) notWithSetup_ = asGiven;
    // The action leaves kRun once and is not changed again here, so the first of the two wins:
    // "-Vh" shows the version although both fields become true.
    if (line_.action == CommandAction::kRun && option.given == &CommandLine::help) {
      line_.action = CommandAction::kHelp;
    }
    if (line_.action == CommandAction::kRun && option.given == &CommandLine::version) {
      line_.action = CommandAction::kVersion;
    }
    line_.*option.given = true;
  }

  // The file of an option that takes one: the next argument, whatever it is.
  void TakeFile(const std::string& asGiven) {
    // The index already stands past the option, so equality means that nothing follows it.
    if (next_ == arguments_.size()) {
      problems_.push_back(asGiven + " needs a file name" + std::string(kTryHelp));
      return;
    }
    line_.configFile = arguments_[next_++];
  }

  void LongOption(const std::string& word) {
    const std::size_t equals = word.find('=');
    // Without "=" the position is npos and substr takes the whole word. With several, the first
    // one splits: "--config=a=b" names the file "a=b".
    const Option* option = FindLong(std::string_view(word).substr(0, equals));
    // A value given to an option that takes none, such as "--verbose=1", makes the whole word
    // unknown.
    if (option == nullptr || (equals != std::string::npos && !option->takesFile)) {
      return Unknown("option", word);
    }
    Apply(*option, word);
    if (!option->takesFile) return;
    if (equals == std::string::npos) return TakeFile(word);
    if (equals + 1 == word.size()) {
      problems_.push_back(word + " needs a file name" + std::string(kTryHelp));
      return;
    }
    line_.configFile = word.substr(equals + 1);
  }

  // "-nv": every letter an option; one that takes a file ends the group.
  void ShortOptions(const std::string& word) {
    // The group is checked completely before anything is applied, so "-nx" sets nothing and gives
    // one problem naming the whole word.
    std::vector<const Option*> group;
    for (std::size_t i = 1; i < word.size(); ++i) {
      const Option* option = FindShort(word[i]);
      // An option that takes a file must be the last letter: "-nvc" passes, while "-cn" is refused
      // and "n" is not read as a file name.
      if (option == nullptr || (option->takesFile && i + 1 < word.size())) {
        return Unknown("option", word);
      }
      group.push_back(option);
    }
    // A lone "-" ends here, which also guarantees that group.back() below has an element.
    if (group.empty()) return Unknown("option", word);
    // Each option is passed on as its own letter, so "-nv" with SETUP is reported as "-n".
    for (const Option* option : group) Apply(*option, "-" + std::string(1, option->shortName));
    if (group.back()->takesFile) TakeFile(word);
  }

  void Word(const std::string& word) {
    // An argument the system could not give (Windows) comes as "": the run
    // names it itself.
    if (word.empty()) return;
    const std::string upper = UpperCase(word);
    if (std::find(std::begin(kWords), std::end(kWords), upper) == std::end(kWords)) {
      return Unknown("word", word);
    }
    // SETUP is only noted here, as problems, --help and --version take precedence over it in
    // Finish.
    if (upper == "SETUP") setup_ = true;
    if (upper == "NOECHONAME") line_.showEchoNames = false;
    if (upper == "SHOWNONE") line_.showNone = true;
  }

  void Unknown(std::string_view kind, const std::string& word) {
    problems_.push_back("Unknown " + std::string(kind) + ": " + word + std::string(kTryHelp));
  }

  CommandLine Finish();

  // A reference, not a copy: the vector must outlive the parser.
  const std::vector<std::string>& arguments_;
  std::size_t next_ = 0;
  CommandLine line_;
  bool setup_ = false;
  std::vector<std::string> problems_;
  std::string notWithSetup_;   // the first option, as given, that SETUP excludes
};

// The order of the branches is the order of precedence, and the first that holds decides. With
// none, the action stays kRun.
CommandLine Parser::Finish() {
  CommandLine line = line_;
  const auto usageError = [&](std::string text) {
    line.action = CommandAction::kUsageError;
    line.usageError = std::move(text);
  };
  // Comes first, so an unknown word beats even --help.
  if (!problems_.empty()) {
    std::string joined;
    for (const std::string& problem : problems_) {
      joined += (joined.empty() ? "" : "\n") + problem;
    }
    usageError(joined);
  } else if (line.action != CommandAction::kRun) {
    // --help or --version, the first of them, wins over everything else.
  } else if (setup_ && !notWithSetup_.empty()) {
    // Covers --undo and --check with SETUP too, so the branches below see them without it.
    usageError(notWithSetup_ + " cannot be used with SETUP" + std::string(kTryHelp));
  } else if (setup_) {
    line.action = CommandAction::kSetup;
  } else if (line.undo && line.check) {
    usageError("--undo cannot be used with --check" + std::string(kTryHelp));
  } else if (line.undo) {
    // A dry run is no action of its own: with -n this stays kUndo, and dryRun tells the command to
    // write nothing.
    line.action = CommandAction::kUndo;
  } else if (line.check) {
    line.action = CommandAction::kCheck;
  }
  return line;
}

}  // namespace

// Every element is parsed as an option or word, so the program's own name must not be in the
// vector.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  return Parser(arguments).Parse();
}

std::string VersionLine() { return "vantrel " + std::string(kVersion); }

namespace {

// The options' lines of --help: names in the first column, the help text
// from the column after.
std::string OptionLines() {
  constexpr std::size_t kHelpColumn = 22;
  std::string text;
  for (const Option& option : kOptions) {
    std::string names = "  ";
    // Four blanks stand in for "-n, ", so long names line up whether or not there is a short one.
    names += option.shortName == 0 ? "    " : "-" + std::string(1, option.shortName) + ", ";
    names += option.longName;
    if (option.takesFile) names += " FILE";
    // Keeps at least two blanks before the help text. "  -c, --config FILE" has 19 characters and
    // is padded to 22; names longer than 20 would push their first help line to the right.
    names.resize(std::max(kHelpColumn, names.size() + 2), ' ');
    std::string_view help = option.help;
    for (std::size_t end; (end = help.find('\n')) != std::string_view::npos;) {
      text += names + std::string(help.substr(0, end)) + "\n";
      // After the first line the names give way to blanks, so further lines start in the help
      // column. The last piece, which has no line end, is added after the loop.
      names.assign(kHelpColumn, ' ');
      help.remove_prefix(end + 1);
    }
    text += names + std::string(help) + "\n";
  }
  return text;
}

}  // namespace

// Apart from the option lines, this text is written by hand: a change to the words, variables or
// exit codes must be repeated here. The settings file's default places depend on the platform the
// program is built for.
std::string UsageText() {
  return "Usage: vantrel [OPTION]... [NOECHONAME] [SHOWNONE]\n"
         "       vantrel [-c FILE] SETUP\n"
         "       vantrel --undo [-n] [--verbose]\n"
         "       vantrel --check [-c FILE]\n"
         "Rewrites every new ECHOMAIL REPORT message of the GT host in GTPATH into six\n"
         "sections, in place.\n"
         "\n"
         "Words (in any mix of case; any other word is a usage error):\n"
         "  SETUP               ask four questions and write VANTREL.CNF\n"
         "  NOECHONAME          keep each conference line's own description\n"
         "  SHOWNONE            show empty sections too, with \" None!\"\n"
         "\n"
         "Options (short ones combine: -nv, -nvc FILE):\n" +
         OptionLines() +
         "\n"
         "Settings file: lines NAME=VALUE of the variables below (not VANTREL_CONFIG),\n"
         "\"#\" comments and blank lines; a value as written, in single quotes or in\n"
         "double quotes. The file named by -c, else by VANTREL_CONFIG (empty: none),\n"
#ifdef _WIN32
         "else %APPDATA%\\vantrel\\vantrel.conf, else %PROGRAMDATA%\\vantrel\\vantrel.conf.\n"
#else
         "else $XDG_CONFIG_HOME/vantrel/vantrel.conf (~/.config/vantrel/vantrel.conf),\n"
         "else /etc/vantrel.conf.\n"
#endif
         "A variable set in the environment wins over the file.\n"
         "\n"
         "Environment:\n"
         "  GTPATH              the host's main directory: a host path or a DOS name\n"
         "  VANTREL_DRIVE_X     the host directory that holds DOS drive X\n"
         "  VANTREL_DOSBOX_CONF a DOSBox configuration whose mount lines map the drives\n"
         "                      that no VANTREL_DRIVE_X maps\n"
         "  VANTREL_YEARS_BACK  today is the system's date this many years back (0-99)\n"
         "  VANTREL_TODAY       today is this date, YYYY-MM-DD (not with the above)\n"
         "  VANTREL_KEEP        how many kept runs VANTREL.OLD holds, 0 to 999 (7)\n"
         "  VANTREL_LOG         a file a run and --undo append their lines to\n"
         "  VANTREL_CONFIG      the settings file (set but empty: none)\n"
         "  NO_COLOR            set and not empty: draw the status screen without colour\n"
         "  TERM                \"dumb\" counts as no terminal\n"
         "\n"
         "Exit codes:\n"
         "  0                   the run or the setup ended normally\n"
         "  1                   a fatal condition (\"Error: ...\"), a missing echo list,\n"
         "                      a run that went on past a missing message file;\n"
         "                      --undo: a report not undone, or nothing to undo\n"
         "  2-5, 100, 101       an input or output failure (\"Runtime error N: ...\"):\n"
         "                      file not found, path not found, too many open files,\n"
         "                      access denied, read error, write error\n"
         "  64                  a usage error: an unknown option or word, or -n or\n"
         "                      --undo with SETUP\n"
         "  70                  a fault of the program itself (\"Internal error: ...\")\n"
         "  75                  another Vantrel run holds MESSAGE.CTL: try again later\n"
         "  203                 no memory left (\"Runtime error 203: heap overflow\")\n";
}

}  // namespace vantrel
