// Environment variables, arguments, the process id and the places of the
// settings file on POSIX systems: bytes as they are.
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

std::vector<std::string> DefaultSettingsFiles() {
  std::vector<std::string> files;
  // A relative XDG_CONFIG_HOME is to be ignored, as an unset one.
  const std::optional<std::string> xdg = SystemEnvironmentValue("XDG_CONFIG_HOME");
  const std::optional<std::string> home = SystemEnvironmentValue("HOME");
  if (xdg && xdg->starts_with("/")) {
    files.push_back(*xdg + "/vantrel/vantrel.conf");
  } else if (home && !home->empty()) {
    files.push_back(*home + "/.config/vantrel/vantrel.conf");
  }
  files.push_back("/etc/vantrel.conf");
  return files;
}

ProcessArgumentList ProcessArguments(int argc, char** argv) {
  return {std::vector<std::string>(argv + 1, argv + argc), ""};
}

}  // namespace vantrel
