// Environment lookup: names in upper case, the system asked through its
// own side.
#include "platform/process/environment.h"

namespace vantrel {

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

}  // namespace vantrel
