// The setup run: four questions at the console, each answer checked and
// asked again until it is one the normal run can use, then a new VANTREL.CNF
// in the GTPATH directory.
#include "app/setup_dialogue.h"

#include <optional>
#include <string>
#include <vector>

#include "host/configuration.h"
#include "host/host_files.h"
#include "host/settings.h"
#include "platform/files/dos_names.h"
#include "platform/files/replacement_file.h"
#include "platform/process/environment.h"
#include "platform/process/program_end.h"
#include "platform/process/shown_text.h"
#include "platform/screen/console.h"
#include "support/decimal_digits.h"
#include "support/text.h"

namespace vantrel {

namespace {

// The largest day limit a normal run can count with.
constexpr int kMaxDayLimit = 32767;
// OD keeps 40 characters.
constexpr std::size_t kMaxDayLimitDigits = 40;

void WriteLine(std::string_view text) {
  ConsoleWrite(text);
  ConsoleWrite("\n");
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The typed line without the blanks (and tabs) before and after it.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Each check gives the value as it is written, or nothing for an answer
// that is not what the question wants.
using Check = std::optional<std::string> (*)(std::string_view answer);

std::optional<std::string> DriveLetter(std::string_view answer) {
  if (answer.size() == 2 && answer[1] == ':') answer.remove_suffix(1);
  if (answer.size() != 1 || !IsLetter(answer[0])) return std::nullopt;
  return UpperCase(answer);
}

std::optional<std::string> RoutingFileName(std::string_view answer) {
  if (answer.empty()) return std::nullopt;
  return std::string(answer);
}

std::optional<std::string> DayLimit(std::string_view answer) {
  // Leading zeros are allowed and kept; the value must still fit.
  if (answer.size() > kMaxDayLimitDigits || !DecimalValue<int>(answer, kMaxDayLimit)) {
    return std::nullopt;
  }
  return std::string(answer);
}

std::optional<std::string> VersionAnswer(std::string_view answer) {
  const std::string_view version = answer.substr(0, 2);
  if (version != "15" && version != "16") return std::nullopt;
  if (answer.size() > 2 && answer[2] != '.') return std::nullopt;
  return std::string(version);
}

struct Question {
  std::vector<std::string_view> lines;  // shown before the prompt
  std::string_view prompt;              // the answer is typed right after it
  Check check;
  std::string_view wanted;  // shown after an answer the check refuses
};

// Asks until the answer passes the check. Every answer is followed by an
// empty line, as the sysop has always seen it.
std::string Ask(const Question& question) {
  for (;;) {
    for (std::string_view line : question.lines) WriteLine(line);
    ConsoleWrite(question.prompt);
    const std::optional<std::string> typed = ConsoleReadLine();
    if (!typed) {
      ConsoleWrite("\n");
      FatalError(kSetupInputEnded);
    }
    WriteLine("");
    if (std::optional<std::string> value = question.check(Trimmed(*typed))) return *value;
    WriteLine(question.wanted);
  }
}

// The questions in the order the sysop is asked; each value goes into its
// field, which keeps as much of it as it holds.
void AskQuestions(Settings& settings) {
  WriteLine("Vantrel Simple Setup");
  WriteLine("~~~~~~~~~~~~~~~~~~~~");
  settings.mailDrive = Ask({{},
                            "What drive letter do you use for mail? (letter only no colon) ",
                            DriveLetter,
                            "Please answer with one letter, such as D"});
  settings.routingFileName =
      Ask({{"What is the file called that contains the ROUTING INSTRUCTIONS section of your"},
           "ROUTING.BBS file? ",
           RoutingFileName,
           "Please give the routing file's name"});
  settings.dayLimit = Ask({{},
                           "At what day limit do you want an echo to be shown as a problem? ",
                           DayLimit,
                           "Please answer with a number of days from 0 to 32767"});
  settings.hostVersion =
      HostVersionNamed(Ask({{},
                            "For use with GT15.xx or GT16.xx? (answer \"15\" or \"16\") ",
                            VersionAnswer,
                            "Please answer 15 or 16"}));
  WriteLine("Thankyou for using Vantrel");
}

// The file's lines come in another order than the questions. It is
// written beside the old one and renamed over it, so that a failed write
// leaves the old settings whole.
void WriteSettingsFile(const Settings& settings, ReplacementFile& cnf) {
  cnf.WriteLine("OD=" + UpperCase(settings.dayLimit));
  cnf.WriteLine("RF=" + UpperCase(settings.routingFileName));
  cnf.WriteLine("MD=" + UpperCase(settings.mailDrive));
  cnf.WriteLine("VE=" + std::string(VersionNumber(settings.hostVersion)));
  cnf.Commit();
}

// What the host lacks for the settings just written: a run would end on it.
std::vector<std::string> HostWarnings(const Settings& settings) {
  std::vector<std::string> warnings;
  const std::string drive = settings.mailDrive.str();
  try {
    if (!NamesDirectory(MailInDirectory(drive).str())) {
      warnings.push_back("Warning: no MAILIN directory on drive " + drive + ":");
    }
  } catch (const ProgramEnd& end) {
    if (end.kind != EndKind::kFatal) throw;
    warnings.push_back("Warning: drive " + drive + ": is not mapped: set VANTREL_DRIVE_" + drive);
  }
  if (!FindFirstEntry(RoutingFile(settings).str())) {
    warnings.push_back("Warning: routing file " + UpperCase(settings.routingFileName) +
                       " not found in " + settings.gtPath.str());
  }
  return warnings;
}

}  // namespace

ClosingLines RunSetupDialogue() {
  Settings settings;
  // Without a usable GTPATH the file would land where no normal run looks
  // for it (or nowhere), so say so before asking anything.
  settings.gtPath = CheckedGtPath();

  // The temporary file first: a directory that cannot take it ends the run
  // before the sysop types anything. An end during the dialogue removes it.
  const std::string name = SettingsFile(settings).str();
  ReplacementFile cnf = ReplacementFile::Create(name);
  AskQuestions(settings);
  WriteSettingsFile(settings, cnf);
  WriteLine(ShownLine("Settings written to " + name));
  ClosingLines closing;
  closing.error = HostWarnings(settings);
  return closing;
}

}  // namespace vantrel
