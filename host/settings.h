// The configuration of a run, filled once at start-up (host/configuration.h)
// and only read afterwards. Each text field keeps at most its declared
// capacity; the file names built from them are kept whole.
#pragma once

#include <string>

#include "support/bounded_text.h"

namespace vantrel {

struct Settings {
  BoundedText<40> routingFileName;  // VANTREL.CNF RF, default "ROUTING.BBS"
  BoundedText<40> dayLimit;         // VANTREL.CNF OD, default "14"
  BoundedText<2> mailDrive;         // VANTREL.CNF MD: drive letter, no colon
  BoundedText<3> net;               // SCHEDULE.BBS NET, zero-padded to 3
  BoundedText<3> node;              // SCHEDULE.BBS NODE, zero-padded to 3
  BoundedText<3> hostVersion;       // VANTREL.CNF VE: "15" or "16"
  std::string messageDirFile;       // the GTMDIR.BBS that was opened
  BoundedText<150> messageBase;     // GTMDIR.BBS "~" word: holds GTMSGS, MESSAGE.CTL
  BoundedText<150> hostBaseDir;     // GT.CNF BB line
  BoundedText<150> gtPath;          // GTPATH
  BoundedText<4> messageExt;        // ".MSG" (15) or ".MES" (16)
  std::string echoListPath;         // GTPATH + "\ECHOLIST.BBS"
};

// The two host versions: GT15 keeps one message per file, GT16 ten.
inline bool IsGt15(const Settings& settings) { return settings.hostVersion == "15"; }
inline bool IsGt16(const Settings& settings) { return settings.hostVersion == "16"; }

}  // namespace vantrel
