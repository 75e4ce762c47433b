// Every name of the host's files and of this program's own files beside
// them, built here and nowhere else. Each is a DOS name; the system's path
// is looked up from it (host_place.h) where a file is opened.
//
//   GTPATH:        VANTREL.CNF, VANTREL.TXT, SCHEDULE.BBS, GT.CNF,
//                  ECHOLIST.BBS, the routing file, GTMDIR.BBS
//   message base:  MESSAGE.CTL, GTMSGS\NNNNN.MSG|.MES,
//                  VANTREL.OLD\<run>\JOURNAL.TXT and NNNNNN-NNNNN.MSG|.MES
//   mail drive:    MAILIN
#pragma once

#include <string>
#include <string_view>

#include "host/host_place.h"
#include "host/settings.h"

namespace vantrel {

inline constexpr std::string_view kKeptRunsDirectory = "VANTREL.OLD";
inline constexpr std::string_view kJournalName = "JOURNAL.TXT";

// In GTPATH.
DosName SettingsFile(const Settings& settings);    // VANTREL.CNF
DosName HeaderTextFile(const Settings& settings);  // VANTREL.TXT
DosName ScheduleFile(const Settings& settings);    // SCHEDULE.BBS
DosName HostConfigFile(const Settings& settings);  // GT.CNF
DosName EchoListFile(const Settings& settings);    // ECHOLIST.BBS
DosName RoutingFile(const Settings& settings);     // VANTREL.CNF's RF name
// GTMDIR.BBS in the host's base directory when GT.CNF names one, else in
// GTPATH; the second try, in GTPATH, writes it as "GTMDir.BBS".
DosName MessageDirFile(const Settings& settings);
DosName MessageDirFileSecondTry(const Settings& settings);

// In the message base.
DosName ControlFile(const Settings& settings);  // MESSAGE.CTL
// GTMSGS, which holds the message files.
DosName MessageDirectory(const Settings& settings);
// GTMSGS\leafName, e.g. "00012.MSG".
DosName MessageFile(const Settings& settings, std::string_view leafName);
DosName KeptRunsDirectory(const Settings& settings);  // VANTREL.OLD
// The name of a kept message file in its run's folder: numbered in the
// journal's order ("000002-00001.MES"), as one message file may be replaced
// once for each of its reports. The run folders' own names are made and
// read in undo/kept_runs.h.
std::string KeptFileName(int sequence, std::string_view messageFile);

// The inbound mail directory of a drive letter (no colon).
DosName MailInDirectory(std::string_view mailDrive);

}  // namespace vantrel
