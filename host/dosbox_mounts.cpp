// The drives of a DOSBox configuration's [autoexec] section (see
// dosbox_mounts.h).
#include "host/dosbox_mounts.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/files/whole_file.h"
#include "platform/process/program_end.h"
#include "support/text.h"

namespace vantrel {

namespace {

// The options of mount that take the next word as their argument.
constexpr std::string_view kOptionsWithArgument[] = {"-T", "-FREESIZE", "-LABEL", "-SIZE",
                                                     "-USECD"};
// The types that mount no directory of the host as a drive's files.
constexpr std::string_view kTypesLeftOut[] = {"CDROM", "FLOPPY", "ISO", "OVERLAY"};

template <typename List>
bool IsAmong(const List& list, std::string_view word) {
  for (std::string_view item : list) {
    if (word == item) return true;
  }
  return false;
}

// The words of a command line as DOSBox takes them: split at blanks, a
// double quote grouping blanks into a word (the quotes themselves dropped).
std::vector<std::string> WordsOf(std::string_view line) {
  std::vector<std::string> words;
  std::optional<std::string> word;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      if (!word) word.emplace();
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (word) words.push_back(std::move(*word));
      word.reset();
    } else {
      if (!word) word.emplace();
      *word += c;
    }
  }
  if (word) words.push_back(std::move(*word));
  return words;
}

// The letter of a drive word, "X" or "X:"; 0 for anything else.
char DriveOf(std::string_view word) {
  if (word.size() == 2 && word[1] == ':') word.remove_suffix(1);
  if (word.size() != 1) return 0;
  const char upper = UpperCase(word)[0];
  return upper >= 'A' && upper <= 'Z' ? upper : 0;
}

std::string WithHome(std::string path, std::string_view home) {
  if (path == "~" || path.starts_with("~/")) path.replace(0, 1, home);
  return path;
}

}  // namespace

MountLine ParseMountLine(std::string_view line, std::string_view home) {
  std::vector<std::string> words = WordsOf(line);
  if (!words.empty() && words[0].starts_with("@")) words[0].erase(0, 1);
  MountLine mount;
  if (words.empty() || UpperCase(words[0]) != "MOUNT") return mount;
  bool unmount = false;
  std::string type;
  std::vector<std::string> plain;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string upper = UpperCase(words[i]);
    if (upper == "-U") {
      unmount = true;
    } else if (IsAmong(kOptionsWithArgument, upper)) {
      if (upper == "-T" && i + 1 < words.size()) type = UpperCase(words[i + 1]);
      ++i;
    } else if (!upper.starts_with("-")) {
      plain.push_back(words[i]);
    }
  }
  if (plain.empty() || DriveOf(plain[0]) == 0) return mount;
  mount.drive = DriveOf(plain[0]);
  if (unmount) {
    mount.kind = MountLine::Kind::kUnmount;
    return mount;
  }
  if (plain.size() < 2 || IsAmong(kTypesLeftOut, type)) return MountLine{};
  mount.path = WithHome(plain[1], home);
  mount.kind = IsAbsoluteHostPath(mount.path) ? MountLine::Kind::kMount : MountLine::Kind::kProblem;
  if (mount.kind == MountLine::Kind::kProblem) mount.problem = "mount path must be absolute";
  return mount;
}

std::map<char, SettingValue> DosboxMountsOf(std::string_view fileName, std::string_view bytes) {
  const std::string home = SystemEnvironmentValue("HOME").value_or("");
  std::map<char, SettingValue> drives;
  bool inAutoexec = false;
  int number = 0;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string line = TrimBlanks(bytes.substr(start, end - start));
    start = end + 1;
    ++number;
    if (line.ends_with('\r')) line = TrimBlanks(line.substr(0, line.size() - 1));
    if (line.starts_with("[")) {
      inAutoexec = UpperCase(line).starts_with("[AUTOEXEC]");
      continue;
    }
    if (!inAutoexec) continue;
    const std::string origin = std::string(fileName) + " line " + std::to_string(number);
    MountLine mount = ParseMountLine(line, home);
    if (mount.kind == MountLine::Kind::kProblem) FatalError(origin + ": " + mount.problem);
    if (mount.kind == MountLine::Kind::kUnmount) drives.erase(mount.drive);
    // The first mount of a drive counts.
    if (mount.kind == MountLine::Kind::kMount && !drives.count(mount.drive)) {
      drives[mount.drive] = SettingValue{std::move(mount.path), "DOSBox mount, " + origin};
    }
  }
  return drives;
}

}  // namespace vantrel
