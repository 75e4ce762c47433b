// The drives of a DOSBox configuration (VANTREL_DOSBOX_CONF): each "mount"
// line of its [autoexec] section maps a DOS drive to a host directory, so
// that the emulator's own file says where the host's drives are.
//
// A line is "mount X PATH" (the word in any letter case, after an optional
// "@"; the drive as X or X:; option words such as -t dir, -freesize 1024 or
// -label NAME skipped with their arguments; PATH quoted or not, "~"
// expanded). The first mount of a drive counts, "mount -u X" removes it;
// -t cdrom, floppy, iso and overlay mounts and imgmount lines map nothing.
// host/settings_file.cpp puts the mounts below the environment, where a
// VANTREL_DRIVE_X of the environment or the settings file wins.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/process/environment.h"

namespace vantrel {

struct MountLine {
  enum class Kind { kNothing, kMount, kUnmount, kProblem };
  Kind kind = Kind::kNothing;
  char drive = 0;       // kMount, kUnmount: the letter in upper case
  std::string path;     // kMount: the host directory, "~" expanded
  std::string problem;  // kProblem: what is wrong, without the file and line
};
// One line of the [autoexec] section; `home` stands for "~".
MountLine ParseMountLine(std::string_view line, std::string_view home);

// The drives a configuration's bytes map, each with the origin "DOSBox
// mount, FILE line N"; a problem ends with FatalError "FILE line N: ...".
std::map<char, SettingValue> DosboxMountsOf(std::string_view fileName, std::string_view bytes);

}  // namespace vantrel
