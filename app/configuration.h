// Start-up configuration: GTPATH, VANTREL.CNF, SCHEDULE.BBS, GT.CNF and
// GTMDIR.BBS into Settings.
#pragma once

#include <string_view>

#include "host/settings.h"

namespace vantrel {

// The end of a run without GTPATH, normal or setup.
inline constexpr std::string_view kGtPathMissing = "Please define GTPATH and re-run Vantrel";

// ReadSettingsFile, ReadHostFiles and ChooseMessageExt, in this order.
void LoadSettings(Settings& settings);
void ReadSettingsFile(Settings& settings);
void ReadHostFiles(Settings& settings);
void ChooseMessageExt(Settings& settings);
// echoListPath from GTPATH (read again from the environment).
void SetEchoListPath(Settings& settings);

}  // namespace vantrel
