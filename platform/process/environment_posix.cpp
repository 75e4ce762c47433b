// Environment variables and arguments on POSIX systems: bytes as they are.
#include <unistd.h>

#include <cstdlib>

#include "platform/process/environment.h"

namespace vantrel {

std::optional<std::string> SystemEnvironmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

long ProcessId() { return static_cast<long>(getpid()); }

ProcessArgumentList ProcessArguments(int argc, char** argv) {
  return {std::vector<std::string>(argv + 1, argv + argc), ""};
}

}  // namespace vantrel
