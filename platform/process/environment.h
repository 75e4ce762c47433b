// Environment variables, the settings that stand under them, and the
// process's arguments. The system's side is environment_posix.cpp or
// environment_win32.cpp: on Windows both come from the system as UTF-16 and
// are converted to code page 437 there.
//
// A setting (GTPATH, VANTREL_DRIVE_X, ...) is looked up in the environment
// first; where the environment does not hold it, the values that start-up
// put under it (host/settings_file.h: the settings file's lines and the
// DOSBox mounts) answer. Every lookup of a setting goes through
// EnvironmentVariable or EnvironmentValue, so a value from the settings
// file counts everywhere a variable would. SettingWithOrigin tells where a
// value came from, for lines that show it:
//   if (auto drive = SettingWithOrigin("VANTREL_DRIVE_E")) {
//     Show(drive->value + " (" + drive->origin + ")");  // "... (environment)"
//   }
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The value of a setting, its name converted to upper case; "" when it is
// not set.
std::string EnvironmentValue(std::string_view name);
// The same, telling a setting that is set but empty from one not set. A
// value with a character that code page 437 lacks (Windows) ends with
// FatalError.
std::optional<std::string> EnvironmentVariable(std::string_view name);
// The system's lookup of a name already in upper case: the environment
// alone.
std::optional<std::string> SystemEnvironmentValue(const std::string& name);

// The number the system knows this process by (for the log's lines).
long ProcessId();

// A setting's value and where it came from: "environment", or what the
// settings below the environment say ("/etc/vantrel.conf line 3",
// "DOSBox mount, /home/sysop/.dosbox/dosbox.conf line 41").
struct SettingValue {
  std::string value;
  std::string origin;
};
inline constexpr std::string_view kEnvironmentOrigin = "environment";

// The value of a setting (name in upper case or not) with its origin;
// nullopt when neither the environment nor the settings below it hold it.
std::optional<SettingValue> SettingWithOrigin(std::string_view name);

// Replaces the settings below the environment, by upper-case name (start-up
// and tests; an empty map leaves the environment alone).
void SetSettingsBelowEnvironment(std::map<std::string, SettingValue> settings);
// How many times the settings below the environment were replaced: what is
// worked out from settings and kept may be kept while this stays the same.
std::uint64_t SettingsBelowReplaced();

// Where a settings file is looked for when neither the command line nor
// VANTREL_CONFIG names one, in this order; the first that exists counts. On
// POSIX systems $XDG_CONFIG_HOME/vantrel/vantrel.conf (else
// $HOME/.config/vantrel/vantrel.conf), then /etc/vantrel.conf; on Windows
// %APPDATA%\vantrel\vantrel.conf, then %PROGRAMDATA%\vantrel\vantrel.conf.
std::vector<std::string> DefaultSettingsFiles();

// The process's own arguments after the program name, for the program
// entry. On Windows an argument with a character that code page 437 lacks
// is given as "" and `fault` names it (the last, if several); the run ends on it once the screen
// is up (app/program.h).
struct ProcessArgumentList {
  std::vector<std::string> words;
  std::string fault;  // "" when every argument could be given
};
ProcessArgumentList ProcessArguments(int argc, char** argv);

}  // namespace vantrel
