// Start-up configuration: where the host lives (GTPATH), our own settings
// file VANTREL.CNF, the own address from SCHEDULE.BBS and the message base
// directory from GT.CNF and GTMDIR.BBS, all gathered into Settings.
#include "host/configuration.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_files.h"
#include "platform/files/dos_names.h"
#include "platform/files/text_file.h"
#include "platform/process/environment.h"
#include "platform/process/program_end.h"
#include "support/bounded_text.h"
#include "support/text.h"

namespace vantrel {

namespace {

// Every configuration file is read through one line buffer of this size;
// the rest of a longer line is skipped.
constexpr std::size_t kLineCapacity = 150;

// The text from `column` (counted from 1) to the end of the line.
std::string FromColumn(std::string_view line, int column) {
  return MidChars(line, column, static_cast<int>(kLineCapacity));
}

// Whether the line begins with `key`, compared in upper case.
bool StartsWithKey(std::string_view line, std::string_view key) {
  return UpperCase(LeftChars(line, static_cast<int>(key.size()))) == key;
}

// Hands every line of the reader to `onLine`, then closes the file.
template <typename OnLine>
void ReadEveryLine(TextReader& reader, OnLine onLine) {
  std::string line;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    onLine(line);
  }
  reader.Close();
}

// The value of a VANTREL.CNF line: from column 4, without the blanks a hand
// edit leaves at either end ("MD=D ", "VE=16 ").
std::string SettingsValue(std::string_view line) {
  std::string value = FromColumn(line, 4);
  const std::size_t first = value.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

// One line of VANTREL.CNF: key in columns 1-2, a separator nobody looks at,
// the value from column 4. Later lines override earlier ones. The mail
// drive may be written with its colon, as setup takes it: "D:" (or "D:\\") is D.
void ApplySettingsLine(std::string_view line, Settings& settings) {
  if (StartsWithKey(line, "RF")) settings.routingFileName = SettingsValue(line);
  if (StartsWithKey(line, "MD")) {
    std::string drive = SettingsValue(line);
    if (drive.size() >= 2 && drive[1] == ':') drive.resize(1);
    settings.mailDrive = drive;
  }
  if (StartsWithKey(line, "OD")) settings.dayLimit = SettingsValue(line);
  if (StartsWithKey(line, "VE")) settings.hostVersion = HostVersionNamed(SettingsValue(line));
}

// One line of SCHEDULE.BBS: only the NET and NODE lines matter.
void ApplyScheduleLine(std::string_view line, Settings& settings) {
  if (StartsWithKey(line, "NET")) settings.net = FromColumn(line, 5);
  if (StartsWithKey(line, "NODE")) settings.node = FromColumn(line, 6);
}

}  // namespace

std::string CheckedGtPath() {
  const std::string gtPath = EnvironmentValue("GTPATH");
  if (gtPath.empty()) FatalError(kGtPathMissing);
  // Every name is built from it whole: a longer one would have to be cut.
  if (gtPath.size() > decltype(Settings::gtPath)::kCapacity) {
    FatalError("GTPATH is longer than 150 characters");
  }
  // An unmapped drive ends the run here; a directory that is not there
  // would only show later as a missing setup or host file.
  if (!NamesDirectory(gtPath)) FatalError("GTPATH directory " + gtPath + " does not exist");
  CountAsDrive(gtPath);
  return gtPath;
}

void LoadSettings(Settings& settings) {
  ReadSettingsFile(settings);
  ReadHostFiles(settings);
}

void ReadSettingsFile(Settings& settings) {
  settings.routingFileName = "ROUTING.BBS";
  settings.dayLimit = "14";

  settings.gtPath = CheckedGtPath();

  // Looking the file up first tells a missing file (the user has not run
  // setup yet) from one that is there but cannot be read.
  const std::string settingsFile = SettingsFile(settings).str();
  if (!FindFirstEntry(settingsFile)) FatalError("Please run \"Vantrel setup\"");
  TextReader cnf = TextReader::Open(settingsFile, ReadMode::kOrdinary, kLineCapacity);
  ReadEveryLine(cnf, [&](std::string_view line) { ApplySettingsLine(line, settings); });

  TextReader schedule =
      TextReader::Open(ScheduleFile(settings).str(), ReadMode::kOrdinary, kLineCapacity);
  ReadEveryLine(schedule, [&](std::string_view line) { ApplyScheduleLine(line, settings); });

  settings.net = ZeroPad3(settings.net);
  settings.node = ZeroPad3(settings.node);
}

void ReadHostFiles(Settings& settings) {
  settings.messageBase = "";

  const std::string hostConfig = HostConfigFile(settings).str();
  std::optional<TextReader> gtCnf =
      TextReader::TryOpen(hostConfig, ReadMode::kOrdinary, kLineCapacity);
  if (!gtCnf) FatalError(hostConfig + " does not exist");
  ReadEveryLine(*gtCnf, [&](std::string_view line) {
    if (StartsWithKey(line, "BB")) settings.hostBaseDir = FromColumn(line, 4);
  });

  // GTMDIR.BBS lives in the host's base directory when GT.CNF names one.
  // A base directory on a drive that is not mapped ends the run while the
  // name is resolved: the sysop has to add the mapping, not get a fallback.
  settings.messageDirFile = MessageDirFile(settings).str();
  std::optional<TextReader> messageDirs =
      TextReader::TryOpen(settings.messageDirFile, ReadMode::kOrdinary, kLineCapacity);
  if (!messageDirs) {
    // The second try, in GTPATH and in this mixed case, is the one the
    // program has always made: kept so that a host whose base directory
    // lacks the file still runs, and the name in a later message is the
    // same as ever. Names are matched without regard to case, so it finds
    // GTMDIR.BBS as well.
    settings.messageDirFile = MessageDirFileSecondTry(settings).str();
    messageDirs = TextReader::TryOpen(settings.messageDirFile, ReadMode::kOrdinary, kLineCapacity);
    if (!messageDirs) FatalError("Sorry! I cannot find GTMDIR.BBS");
  }

  // The first line whose second word starts with "~" names the message base.
  bool found = false;
  ReadEveryLine(*messageDirs, [&](std::string_view line) {
    if (found) return;
    const std::string word = WordAt(line, 2);
    if (!word.empty() && word.front() == '~') {
      settings.messageBase = std::string_view(word).substr(1);
      found = true;
    }
  });
}

void SetEchoListPath(Settings& settings) { settings.echoListPath = EchoListFile(settings).str(); }

}  // namespace vantrel
