// Environment variables and arguments on Windows: read as UTF-16 (the
// narrow forms would pass through the ANSI code page) and converted to code
// page 437, the program's own; the settings file is looked for in the
// user's and then the machine's application data.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/process/environment.h"
#include "platform/process/program_end.h"
#include "platform/process/windows_text_win32.h"

namespace vantrel {

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

std::optional<std::string> SystemEnvironmentValue(const std::string& name) {
  const std::wstring wideName = windows::WideFromCp437(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD size =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (size == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (size < value.size()) {
      value.resize(size);
      break;
    }
    value.resize(size);  // the size it needs, its NUL included
  }
  std::optional<std::string> bytes = windows::Cp437FromWide(value);
  if (!bytes) FatalError(name + " holds a character that code page 437 lacks");
  return bytes;
}

std::vector<std::string> DefaultSettingsFiles() {
  std::vector<std::string> files;
  for (const char* folder : {"APPDATA", "PROGRAMDATA"}) {
    const std::optional<std::string> value = SystemEnvironmentValue(folder);
    if (value && !value->empty()) files.push_back(*value + "\\vantrel\\vantrel.conf");
  }
  return files;
}

ProcessArgumentList ProcessArguments(int, char**) {
  ProcessArgumentList arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    std::optional<std::string> argument = windows::Cp437FromWide(wide[i]);
    if (!argument) {
      // The last such argument is the one named.
      arguments.fault =
          "Argument " + std::to_string(i) + " holds a character that code page 437 lacks";
      argument = std::string();
    }
    arguments.words.push_back(std::move(*argument));
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace vantrel
