// Environment lookup and the command-line arguments of the run.
#include "platform/process/environment.h"

#include <utility>

#include "platform/process/program_end.h"

namespace vantrel {

namespace {

std::vector<std::string>& Arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

std::string& ArgumentFault() {
  static std::string fault;
  return fault;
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
  return SystemEnvironmentValue(upper);
}

const std::vector<std::string>& CommandLineArguments() {
  if (!ArgumentFault().empty()) FatalError(ArgumentFault());
  return Arguments();
}

void SetCommandLineArguments(std::vector<std::string> arguments) {
  Arguments() = std::move(arguments);
}

void SetCommandLineArgumentFault(std::string message) { ArgumentFault() = std::move(message); }

}  // namespace vantrel
