// The settings file vantrel.conf (see settings_file.h): its lines taken
// apart with the quoting rules a shell and systemd share, the file found
// and read, and its settings put below the environment with the DOSBox
// mounts.
#include "host/settings_file.h"

#include <cerrno>
#include <utility>
#include <vector>

#include "host/dosbox_mounts.h"
#include "platform/files/whole_file.h"
#include "platform/process/program_end.h"

namespace vantrel {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kSingleQuotes = "put this value in single quotes";

constexpr std::string_view kFileNames[] = {
    "GTPATH",       "VANTREL_YEARS_BACK", "VANTREL_TODAY",
    "VANTREL_KEEP", "VANTREL_LOG",        "VANTREL_DOSBOX_CONF",
};
constexpr std::string_view kDrivePrefix = "VANTREL_DRIVE_";
constexpr std::string_view kDateNames[] = {"VANTREL_TODAY", "VANTREL_YEARS_BACK"};

bool IsNameStart(char c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

bool IsName(std::string_view text) {
  if (text.empty() || !IsNameStart(text.front())) return false;
  for (char c : text) {
    if (!IsNameChar(c)) return false;
  }
  return true;
}

SettingsLine Problem(std::string problem) {
  SettingsLine line;
  line.kind = SettingsLine::Kind::kProblem;
  line.problem = std::move(problem);
  return line;
}

// A value without quotes, which the shell would take as written only when
// it holds none of its own signs (and no "~" to expand in front).
std::optional<std::string> PlainValue(std::string_view value) {
  if (value.find_first_of(" \t\\$'\"`;&|<>()") != std::string_view::npos) return std::nullopt;
  if (value.starts_with("~")) return std::nullopt;
  return std::string(value);
}

// The value between double quotes, from the first byte after the opening
// quote; `rest` receives what follows the closing quote. A "$" or "`" of
// its own would be expanded by a shell and not by systemd.
std::optional<std::string> DoubleQuoted(std::string_view text, std::string_view& rest,
                                        std::string& problem) {
  std::string value;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      rest = text.substr(i + 1);
      return value;
    }
    if (c == '$' || c == '`') {
      problem = kSingleQuotes;
      return std::nullopt;
    }
    if (c == '\\' && i + 1 < text.size() &&
        std::string_view("\"\\$`").find(text[i + 1]) != std::string_view::npos) {
      ++i;
    }
    value += text[i];
  }
  problem = "the double quote is not closed";
  return std::nullopt;
}

// The value part of a line, after its "=".
SettingsLine ParseValue(std::string name, std::string_view text) {
  SettingsLine line;
  line.kind = SettingsLine::Kind::kSetting;
  line.name = std::move(name);
  std::string_view rest;
  if (text.starts_with("'")) {
    const std::size_t close = text.find('\'', 1);
    if (close == std::string_view::npos) return Problem("the single quote is not closed");
    line.value = std::string(text.substr(1, close - 1));
    rest = text.substr(close + 1);
  } else if (text.starts_with("\"")) {
    std::string problem;
    std::optional<std::string> value = DoubleQuoted(text.substr(1), rest, problem);
    if (!value) return Problem(problem);
    line.value = std::move(*value);
  } else {
    std::optional<std::string> value = PlainValue(text);
    if (!value) return Problem(std::string(kSingleQuotes));
    line.value = std::move(*value);
  }
  if (!rest.empty()) return Problem("nothing may follow the closing quote");
  return line;
}

// A file that must be read, or the end of the run naming it.
std::string BytesOf(const std::string& fileName, const WholeFile& file) {
  if (!file.bytes)
    FatalError(fileName + ": cannot be read (" + SystemReason(file.errnoValue) + ")");
  return *file.bytes;
}

// The settings file in force and its bytes; nullopt when there is none.
std::optional<std::pair<std::string, std::string>> FindSettingsFile(
    const std::optional<std::string>& named) {
  std::optional<std::string> chosen = named;
  if (!chosen) chosen = SystemEnvironmentValue("VANTREL_CONFIG");
  if (chosen) {
    if (chosen->empty()) return std::nullopt;  // VANTREL_CONFIG set but empty
    return std::pair(*chosen, BytesOf(*chosen, ReadWholeFile(*chosen)));
  }
  for (const std::string& candidate : DefaultSettingsFiles()) {
    WholeFile file = ReadWholeFile(candidate);
    if (!file.bytes && (file.errnoValue == ENOENT || file.errnoValue == ENOTDIR)) continue;
    return std::pair(candidate, BytesOf(candidate, file));
  }
  return std::nullopt;
}

}  // namespace

bool IsSettingsFileName(std::string_view name) {
  for (std::string_view known : kFileNames) {
    if (name == known) return true;
  }
  return name.size() == kDrivePrefix.size() + 1 && name.starts_with(kDrivePrefix) &&
         name.back() >= 'A' && name.back() <= 'Z';
}

SettingsLine ParseSettingsLine(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  const std::size_t start = line.find_first_not_of(kBlanks);
  if (start == std::string_view::npos || line[start] == '#') return SettingsLine{};
  line = line.substr(start, line.find_last_not_of(kBlanks) + 1 - start);
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos || !IsName(line.substr(0, equals))) {
    return Problem("not a line NAME=VALUE");
  }
  std::string name(line.substr(0, equals));
  if (!IsSettingsFileName(name)) return Problem("unknown name " + name);
  return ParseValue(std::move(name), line.substr(equals + 1));
}

std::map<std::string, SettingValue> SettingsOfFile(std::string_view fileName,
                                                   std::string_view bytes) {
  std::map<std::string, SettingValue> settings;
  int number = 0;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string origin = std::string(fileName) + " line " + std::to_string(++number);
    SettingsLine line = ParseSettingsLine(bytes.substr(start, end - start));
    start = end + 1;
    if (line.kind == SettingsLine::Kind::kProblem) FatalError(origin + ": " + line.problem);
    // A later line overrides an earlier one, as in a shell.
    if (line.kind == SettingsLine::Kind::kSetting) {
      settings[line.name] = SettingValue{std::move(line.value), origin};
    }
  }
  return settings;
}

void LoadStartupSettings(const std::optional<std::string>& named) {
  // Nothing of an earlier start-up (a test's) may answer while this reads.
  SetSettingsBelowEnvironment({});
  std::map<std::string, SettingValue> settings;
  if (auto file = FindSettingsFile(named)) settings = SettingsOfFile(file->first, file->second);

  // The date is one setting: the environment's form of it wins whole.
  for (std::string_view name : kDateNames) {
    if (SystemEnvironmentValue(std::string(name))) {
      for (std::string_view dropped : kDateNames) settings.erase(std::string(dropped));
      break;
    }
  }

  std::optional<std::string> dosbox = SystemEnvironmentValue("VANTREL_DOSBOX_CONF");
  if (!dosbox && settings.count("VANTREL_DOSBOX_CONF")) {
    dosbox = settings["VANTREL_DOSBOX_CONF"].value;
  }
  if (dosbox && !dosbox->empty()) {
    const std::string bytes = BytesOf(*dosbox, ReadWholeFile(*dosbox));
    for (auto& [letter, mount] : DosboxMountsOf(*dosbox, bytes)) {
      const std::string name = std::string(kDrivePrefix) + letter;
      // A drive set either way keeps its setting.
      if (SystemEnvironmentValue(name) || settings.count(name)) continue;
      settings[name] = std::move(mount);
    }
  }
  SetSettingsBelowEnvironment(std::move(settings));
}

}  // namespace vantrel
