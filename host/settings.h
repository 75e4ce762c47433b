// The configuration of a run, filled once at start-up (host/configuration.h)
// and only read afterwards. Each text field keeps at most its declared
// capacity; the file names built from them are kept whole.
#pragma once

#include <string>
#include <string_view>

#include "support/bounded_text.h"

namespace vantrel {

// The two host versions: GT15 keeps one message per file, GT16 ten. Any
// other VE value is unknown, and a run stops at its first report.
enum class HostVersion { kUnknown, kGt15, kGt16 };

// Of each version, in the enum's order: its VE value and its message
// files' extension.
struct HostVersionTexts {
  std::string_view number;
  std::string_view extension;
};
inline constexpr HostVersionTexts kHostVersionTexts[] = {{"", ""}, {"15", ".MSG"}, {"16", ".MES"}};

// VANTREL.CNF's VE value: "15" or "16" exactly.
inline HostVersion HostVersionNamed(std::string_view text) {
  if (text == kHostVersionTexts[1].number) return HostVersion::kGt15;
  if (text == kHostVersionTexts[2].number) return HostVersion::kGt16;
  return HostVersion::kUnknown;
}
// The VE value as VANTREL.CNF writes it; "" for an unknown version.
inline std::string_view VersionNumber(HostVersion version) {
  return kHostVersionTexts[static_cast<int>(version)].number;
}
// The message files' extension: ".MSG", ".MES"; "" for an unknown version.
inline std::string MessageExtension(HostVersion version) {
  return std::string(kHostVersionTexts[static_cast<int>(version)].extension);
}

struct Settings {
  BoundedText<40> routingFileName;  // VANTREL.CNF RF, default "ROUTING.BBS"
  BoundedText<40> dayLimit;         // VANTREL.CNF OD, default "14"
  BoundedText<2> mailDrive;         // VANTREL.CNF MD: drive letter, no colon
  BoundedText<3> net;               // SCHEDULE.BBS NET, zero-padded to 3
  BoundedText<3> node;              // SCHEDULE.BBS NODE, zero-padded to 3
  // VANTREL.CNF VE
  HostVersion hostVersion = HostVersion::kUnknown;
  std::string messageDirFile;    // the GTMDIR.BBS that was opened
  BoundedText<150> messageBase;  // GTMDIR.BBS "~" word: holds GTMSGS, MESSAGE.CTL
  BoundedText<150> hostBaseDir;  // GT.CNF BB line
  BoundedText<150> gtPath;       // GTPATH
  std::string echoListPath;      // GTPATH + "\ECHOLIST.BBS"
};

inline bool IsGt15(const Settings& settings) { return settings.hostVersion == HostVersion::kGt15; }
inline bool IsGt16(const Settings& settings) { return settings.hostVersion == HostVersion::kGt16; }
inline std::string MessageExtension(const Settings& settings) {
  return MessageExtension(settings.hostVersion);
}

}  // namespace vantrel
