// The settings file, vantrel.conf: the environment's own settings (GTPATH,
// VANTREL_DRIVE_X, the date, VANTREL_KEEP, VANTREL_LOG,
// VANTREL_DOSBOX_CONF) written down once, as lines NAME=VALUE, "#" comments
// and blank lines, so that the same file serves as a systemd
// EnvironmentFile and can be sourced by a shell, and all three read it
// alike. A value is taken as written, or between single quotes (literally),
// or between double quotes (where \" \\ \$ \` stand for their second
// character and every other backslash is kept).
//
// Calling sequence, once at start-up, before any setting is used:
//   LoadStartupSettings(commandLine.configFile);
// It finds the file (the one named on the command line, else by
// VANTREL_CONFIG, which set but empty means none, else the first of
// DefaultSettingsFiles() that exists), reads it, reads the DOSBox mounts of
// VANTREL_DOSBOX_CONF (host/dosbox_mounts.h) and puts both below the
// environment (platform/process/environment.h), where every lookup of a
// setting finds them with their origin. The environment wins over the
// file; VANTREL_TODAY and VANTREL_YEARS_BACK count as one setting, so
// either in the environment leaves the file's lines for both aside.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process/environment.h"

namespace vantrel {

// One line of the file, taken apart.
struct SettingsLine {
  enum class Kind { kNothing, kSetting, kProblem };
  Kind kind = Kind::kNothing;  // kNothing: a blank line or a comment
  std::string name;
  std::string value;
  std::string problem;  // kProblem: what is wrong, without the file and line
};
SettingsLine ParseSettingsLine(std::string_view line);

// Whether the settings file may set this name.
bool IsSettingsFileName(std::string_view name);

// The settings of a file's bytes, each with the origin "FILE line N"; the
// first problem ends with FatalError "FILE line N: ...".
std::map<std::string, SettingValue> SettingsOfFile(std::string_view fileName,
                                                   std::string_view bytes);

// The settings file in force and the settings below the environment, set
// up as the header says. `named` is the file named on the command line.
void LoadStartupSettings(const std::optional<std::string>& named);

}  // namespace vantrel
