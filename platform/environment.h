// Environment variables and the command-line arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The value of an environment variable, its name converted to upper case;
// "" when it is not set.
std::string EnvironmentValue(std::string_view name);
// The same, telling a variable that is set but empty from one not set.
std::optional<std::string> EnvironmentVariable(std::string_view name);

// The command-line arguments after the program name, as the program entry
// (or a test) set them.
const std::vector<std::string>& CommandLineArguments();
void SetCommandLineArguments(std::vector<std::string> arguments);

}  // namespace vantrel
