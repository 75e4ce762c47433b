// Environment lookup and the command-line arguments of the run.
#include "platform/environment.h"

#include <cstdlib>
#include <utility>

namespace vantrel {

namespace {

std::vector<std::string>& Arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

std::string EnvironmentValue(std::string_view name) {
  return EnvironmentVariable(name).value_or("");
}

std::optional<std::string> EnvironmentVariable(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // A name with a NUL byte in it names no variable.
  if (upper.find('\0') != std::string::npos) return std::nullopt;
  const char* value = std::getenv(upper.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

const std::vector<std::string>& CommandLineArguments() { return Arguments(); }

void SetCommandLineArguments(std::vector<std::string> arguments) {
  Arguments() = std::move(arguments);
}

}  // namespace vantrel
