// The names of the host's files (see host_files.h).
#include "host/host_files.h"

#include <cstdio>
#include <string>

namespace vantrel {

namespace {

DosName InGtPath(const Settings& settings, std::string_view leaf) {
  return DosName(settings.gtPath.str()).Child(leaf);
}

// The message base must be known by now: ReadHostFiles fills it from GTMDIR.BBS and leaves it
// empty when no line names one, which OpenLockedControlFile checks before asking for a name.
DosName InMessageBase(const Settings& settings, std::string_view leaf) {
  return DosName(settings.messageBase.str()).Child(leaf);
}

}  // namespace

DosName SettingsFile(const Settings& settings) { return InGtPath(settings, "VANTREL.CNF"); }
DosName HeaderTextFile(const Settings& settings) { return InGtPath(settings, "VANTREL.TXT"); }
DosName ScheduleFile(const Settings& settings) { return InGtPath(settings, "SCHEDULE.BBS"); }
DosName HostConfigFile(const Settings& settings) { return InGtPath(settings, "GT.CNF"); }
DosName EchoListFile(const Settings& settings) { return InGtPath(settings, "ECHOLIST.BBS"); }
DosName RoutingFile(const Settings& settings) {
  return InGtPath(settings, settings.routingFileName.str());
}

// Depends on the BB line of GT.CNF, so ReadHostFiles calls it only after reading that file;
// without a base directory the name falls back to GTPATH.
DosName MessageDirFile(const Settings& settings) {
  if (settings.hostBaseDir.empty()) return InGtPath(settings, "GTMDIR.BBS");
  return DosName(settings.hostBaseDir.str()).Child("GTMDIR.BBS");
}

DosName MessageDirFileSecondTry(const Settings& settings) {
  return InGtPath(settings, "GTMDir.BBS");
}

DosName ControlFile(const Settings& settings) { return InMessageBase(settings, "MESSAGE.CTL"); }

DosName MessageDirectory(const Settings& settings) { return InMessageBase(settings, "GTMSGS"); }

DosName MessageFile(const Settings& settings, std::string_view leafName) {
  return MessageDirectory(settings).Child(leafName);
}

DosName KeptRunsDirectory(const Settings& settings) {
  return InMessageBase(settings, kKeptRunsDirectory);
}

// Zero padding keeps names in run order when sorted as text, up to 999999: 42 and "A.MSG" give
// "000042-A.MSG". A larger number widens the prefix uncut, and the buffer holds any int.
std::string KeptFileName(int sequence, std::string_view messageFile) {
  char number[24];
  std::snprintf(number, sizeof number, "%06d-", sequence);
  return number + std::string(messageFile);
}

// Takes the bare letter, since the colon is added here: "D" gives "D:\MAILIN". ApplySettingsLine
// cuts "D:" down to that form.
DosName MailInDirectory(std::string_view mailDrive) {
  return DosName(std::string(mailDrive) + ":\\MAILIN");
}

}  // namespace vantrel
