// `vantrel --check` (see check_command.h).
#include "app/check_command.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "echodata/route_table.h"
#include "host/configuration.h"
#include "host/control_file.h"
#include "host/host_files.h"
#include "platform/files/dos_names.h"
#include "platform/files/text_file.h"
#include "platform/process/clock.h"
#include "platform/process/environment.h"
#include "platform/process/program_end.h"
#include "platform/process/shown_text.h"
#include "platform/screen/console.h"
#include "report/report_pass.h"
#include "report/report_tables.h"
#include "report/run_setup.h"
#include "support/day_numbers.h"
#include "support/decimal_digits.h"
#include "support/text.h"
#include "undo/kept_runs.h"

namespace vantrel {

namespace {

constexpr std::size_t kValueColumn = 17;

// The lines of the check: each item at once, the warnings and errors
// gathered for the end, each told once.
class CheckLines {
 public:
  // "NAME            VALUE": the values in one column.
  void Item(std::string_view name, std::string_view value) {
    std::string line(name);
    line.resize(std::max(kValueColumn, line.size() + 1), ' ');
    line += value;
    StandardOutput() << ShownLine(line) << '\n' << std::flush;
  }
  void Warning(const std::string& text) { Add(warnings_, "Warning: " + text); }
  void Error(const std::string& text) { Add(errors_, "Error: " + text); }

  // Runs a step as a run would; its end, but for the lock's refusal, which
  // ends the check too, becomes an error. True when the step went through.
  bool Step(const std::function<void()>& step) {
    try {
      step();
      return true;
    } catch (const ProgramEnd& end) {
      if (end.exitCode == kTryLaterExitCode) throw;
      Error(end.line);
      return false;
    }
  }

  ClosingLines Closing() const {
    ClosingLines closing;
    closing.output = warnings_;
    closing.output.insert(closing.output.end(), errors_.begin(), errors_.end());
    closing.output.push_back(
        Counted(errors_.size(), "error") + ", " + Counted(warnings_.size(), "warning") +
        (errors_.empty() ? ": a run would work" : ": a run would end with an error"));
    closing.exitCode = errors_.empty() ? 0 : 1;
    return closing;
  }

 private:
  static void Add(std::vector<std::string>& lines, std::string line) {
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  }
  static std::string Counted(std::size_t count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
  }

  std::vector<std::string> warnings_;
  std::vector<std::string> errors_;
};

// A value as written, between quotes when it is empty or has blanks at
// either end, so that they show.
std::string Visible(std::string_view value) {
  if (!value.empty() && value.front() != ' ' && value.back() != ' ') return std::string(value);
  return "\"" + std::string(value) + "\"";
}

// A setting's value and where it came from, as a run finds it: the
// environment, the settings file's line or the DOSBox mount.
std::optional<std::string> ShownSetting(std::string_view name) {
  const std::optional<SettingValue> setting = SettingWithOrigin(name);
  if (!setting) return std::nullopt;
  return Visible(setting->value) + " (" + setting->origin + ")";
}

std::string StampText(std::uint16_t stamp) {
  return IsoText(DateOfStamp(stamp)) + " (stamp " + std::to_string(stamp) + ")";
}

// The drive letters of the DOS names the host's files use, in upper case.
std::vector<char> DrivesUsed(const Settings& settings) {
  std::vector<char> drives;
  const auto add = [&](std::string_view name) {
    if (name.size() < 2 || name[1] != ':') return;
    const char letter = UpperCase(name.substr(0, 1))[0];
    if (letter < 'A' || letter > 'Z') return;
    if (std::find(drives.begin(), drives.end(), letter) == drives.end()) drives.push_back(letter);
  };
  add(settings.gtPath.str());
  add(settings.hostBaseDir.str());
  add(settings.messageBase.str());
  if (settings.mailDrive.size() == 1) add(settings.mailDrive.str() + ":");
  return drives;
}

void ShowDrives(CheckLines& out, const Settings& settings) {
  for (const char letter : DrivesUsed(settings)) {
    const std::string drive = std::string(1, letter) + ":";
    std::optional<std::string> path;
    if (!out.Step([&] { path = HostPath(drive + "\\"); })) {
      out.Item("Drive " + drive, "not mapped");
      continue;
    }
    const std::optional<std::string> setting = ShownSetting(std::string("VANTREL_DRIVE_") + letter);
    out.Item("Drive " + drive, setting ? *setting : path.value_or("") + " (the real drive)");
    if (!NamesDirectory(drive + "\\")) {
      out.Error("Drive " + drive + " is mapped to " + path.value_or("") +
                ", which is not a directory");
    }
  }
}

// One host file or directory: its host path and what stands there.
void ShowPlace(CheckLines& out, std::string_view label, const std::string& dosName) {
  std::optional<std::string> path;
  if (!out.Step([&] { path = HostPath(dosName); }) || !path) return;
  std::string state = "missing";
  if (const std::optional<DirectoryEntry> entry = FindFirstEntry(dosName)) {
    state = NamesDirectory(dosName) ? "a directory" : std::to_string(entry->size) + " bytes";
  }
  out.Item(label, dosName + " = " + *path + ", " + state);
}

void ShowHostFiles(CheckLines& out, const Settings& settings) {
  if (settings.gtPath.empty()) return;
  ShowPlace(out, "VANTREL.CNF", SettingsFile(settings).str());
  ShowPlace(out, "SCHEDULE.BBS", ScheduleFile(settings).str());
  ShowPlace(out, "GT.CNF", HostConfigFile(settings).str());
  ShowPlace(
      out, "GTMDIR.BBS",
      settings.messageDirFile.empty() ? MessageDirFile(settings).str() : settings.messageDirFile);
  ShowPlace(out, "ECHOLIST.BBS", EchoListFile(settings).str());
  ShowPlace(out, "Routing file", RoutingFile(settings).str());
  ShowPlace(out, "VANTREL.TXT", HeaderTextFile(settings).str());
  if (!settings.messageBase.empty()) {
    ShowPlace(out, "MESSAGE.CTL", ControlFile(settings).str());
    ShowPlace(out, "GTMSGS", MessageDirectory(settings).str());
    ShowPlace(out, "VANTREL.OLD", KeptRunsDirectory(settings).str());
  }
  if (!settings.mailDrive.empty()) {
    ShowPlace(out, "MAILIN", MailInDirectory(settings.mailDrive.str()).str());
  }
}

// VANTREL.CNF's values between quotes, so that blanks around them show.
void ShowSettingsValues(CheckLines& out, const Settings& settings) {
  const auto quoted = [](std::string_view value) { return "\"" + std::string(value) + "\""; };
  out.Item("VANTREL.CNF MD", quoted(settings.mailDrive.str()));
  out.Item("VANTREL.CNF RF", quoted(settings.routingFileName.str()));
  out.Item("VANTREL.CNF OD", quoted(settings.dayLimit.str()));
  const std::string_view version = VersionNumber(settings.hostVersion);
  out.Item("VANTREL.CNF VE", version.empty() ? "unknown" : quoted(version));
  out.Item("Own address", settings.net.str() + "/" + settings.node.str());
}

// Today as the run counts it, with its stamp and the setting it came from.
std::uint16_t ShowToday(CheckLines& out) {
  const std::uint16_t stamp = static_cast<std::uint16_t>(TodayDayNumber() - kStampEpochDayNumber);
  std::string origin = "the system's date";
  for (const char* name : {"VANTREL_TODAY", "VANTREL_YEARS_BACK"}) {
    if (const std::optional<std::string> setting = ShownSetting(name)) {
      origin = std::string(name) + "=" + *setting;
    }
  }
  out.Item("Today", IsoText(LocalDate()) + ", stamp " + std::to_string(stamp) + ", from " + origin);
  if (const std::string problem = TodayProblem(); !problem.empty()) out.Error(problem);
  return stamp;
}

// The oldest and newest arrival of the routed echoes, and what they say of
// the date setting.
void ShowArrivals(CheckLines& out, const RouteTable& table, std::uint16_t today,
                  std::optional<int> dayLimit) {
  std::optional<std::uint16_t> oldest;
  std::optional<std::uint16_t> newest;
  for (const RouteEntry& entry : table.entries) {
    const std::optional<int> stamp = DecimalValue<int>(entry.stamp.str());
    if (!stamp || entry.stamp.size() != 4 || *stamp == 0) continue;
    const auto value = static_cast<std::uint16_t>(*stamp);
    oldest = std::min(oldest.value_or(value), value);
    newest = std::max(newest.value_or(value), value);
  }
  if (!newest) {
    out.Item("MAILIN arrivals", "none of the routed echoes");
    return;
  }
  out.Item("MAILIN arrivals", "oldest " + StampText(*oldest) + ", newest " + StampText(*newest));
  const std::string newestDate = IsoText(DateOfStamp(*newest));
  if (*newest > today + 1) {
    out.Error("MAILIN holds arrivals dated after today (newest " + newestDate +
              "): check VANTREL_YEARS_BACK or VANTREL_TODAY");
  } else if (*newest > today) {
    out.Warning("MAILIN holds arrivals dated after today (newest " + newestDate + ")");
  } else if (dayLimit && today - *newest > *dayLimit) {
    const int age = today - *newest;
    out.Warning("the newest arrival, " + newestDate + ", is " + std::to_string(age) +
                (age == 1 ? " day" : " days") + " old, more than OD's " +
                std::to_string(*dayLimit) + ": check VANTREL_YEARS_BACK or VANTREL_TODAY");
  }
}

// Routing lines whose words are parted by a tab, which the run does not
// take for a blank.
void WarnOfTabs(CheckLines& out, const Settings& settings) {
  const std::string name = RoutingFile(settings).str();
  out.Step([&] {
    std::optional<TextReader> reader = TextReader::TryOpen(name, ReadMode::kOrdinary);
    if (!reader) return;
    std::string line;
    for (int number = 1; !reader->AtEnd(); ++number) {
      reader->ReadLine(line);
      if (line.find('\t') == std::string::npos) continue;
      out.Warning(name + " line " + std::to_string(number) +
                  " holds a tab: words are parted by blanks only");
    }
  });
}

// The reports a run would rewrite, under the shared lock; each whose
// message file is missing is an error, as it makes the run's exit code 1.
void ShowWaitingReports(CheckLines& out, const Settings& settings) {
  out.Step([&] {
    LockedControlFile control = OpenLockedControlFile(settings, ControlAccess::kReadOnly);
    const std::string subject = ReportSubject(settings);
    int waiting = 0;
    ControlRecord record;
    while (control.file->HasWholeRecord()) {
      control.file->Read(record.bytes);
      if (!IsUnprocessedReport(record, subject)) continue;
      ++waiting;
      if (!IsGt15(settings) && !IsGt16(settings)) continue;
      const MessageLocation where = LocateMessage(settings, record.messageNumber());
      if (!FindFirstEntry(where.dosName)) {
        out.Error("The message file " + where.leafName + " does not exist!");
      }
    }
    control.file->Close();
    out.Item("Reports waiting", std::to_string(waiting));
  });
}

}  // namespace

ClosingLines RunCheckCommand() {
  CheckLines out;
  const std::optional<std::string> gtPath = ShownSetting("GTPATH");
  out.Item("GTPATH", gtPath ? *gtPath : "not set");
  Settings settings;
  const bool settingsRead = out.Step([&] { ReadSettingsFile(settings); });
  const bool hostRead = settingsRead && out.Step([&] { ReadHostFiles(settings); });
  if (!settings.gtPath.empty()) SetEchoListPath(settings);
  ShowDrives(out, settings);
  ShowHostFiles(out, settings);
  if (settingsRead) ShowSettingsValues(out, settings);
  out.Step([] { KeepLimitOfRun(); });
  const std::uint16_t today = ShowToday(out);
  if (hostRead) {
    const RunOptions options;
    SilentProgress silent;
    std::optional<ReportTables> tables;
    const bool tablesBuilt = out.Step([&] { tables = BuildTables(settings, options, silent); });
    std::optional<int> dayLimit;
    out.Step([&] { dayLimit = CheckRunSetup(settings, options, RunMode::kDryRun).dayLimit; });
    if (tablesBuilt) ShowArrivals(out, tables->routeTable, today, dayLimit);
    WarnOfTabs(out, settings);
    ShowWaitingReports(out, settings);
  }
  return out.Closing();
}

}  // namespace vantrel
