// Setting lookup: names in upper case, the environment asked through the
// system's own side, then the settings below it.
#include "platform/process/environment.h"

#include <utility>

namespace vantrel {

namespace {

std::map<std::string, SettingValue>& SettingsBelow() {
  static std::map<std::string, SettingValue> settings;
  return settings;
}

std::uint64_t& Replacements() {
  static std::uint64_t replacements = 0;
  return replacements;
}

}  // namespace

std::string EnvironmentValue(std::string_view name) {
  return EnvironmentVariable(name).value_or("");
}

std::optional<std::string> EnvironmentVariable(std::string_view name) {
  std::optional<SettingValue> setting = SettingWithOrigin(name);
  if (!setting) return std::nullopt;
  return std::move(setting->value);
}

std::optional<SettingValue> SettingWithOrigin(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // A name with a NUL byte in it names no variable.
  if (upper.find('\0') != std::string::npos) return std::nullopt;
  if (std::optional<std::string> value = SystemEnvironmentValue(upper)) {
    return SettingValue{std::move(*value), std::string(kEnvironmentOrigin)};
  }
  const auto below = SettingsBelow().find(upper);
  if (below == SettingsBelow().end()) return std::nullopt;
  return below->second;
}

void SetSettingsBelowEnvironment(std::map<std::string, SettingValue> settings) {
  SettingsBelow() = std::move(settings);
  ++Replacements();
}

std::uint64_t SettingsBelowReplaced() { return Replacements(); }

}  // namespace vantrel
