// Environment variables and the process's arguments. The system's side
// is environment_posix.cpp or environment_win32.cpp: on Windows both come
// from the system as UTF-16 and are converted to code page 437 there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The value of an environment variable, its name converted to upper case;
// "" when it is not set.
std::string EnvironmentValue(std::string_view name);
// The same, telling a variable that is set but empty from one not set. A
// value with a character that code page 437 lacks (Windows) ends with
// FatalError.
std::optional<std::string> EnvironmentVariable(std::string_view name);
// The system's lookup of a name already in upper case.
std::optional<std::string> SystemEnvironmentValue(const std::string& name);

// The number the system knows this process by (for the log's lines).
long ProcessId();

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
