// Start-up configuration: GTPATH, VANTREL.CNF, SCHEDULE.BBS, GT.CNF and
// GTMDIR.BBS into Settings.
#pragma once

#include <string>
#include <string_view>

#include "host/settings.h"

namespace vantrel {

// The end of a run without GTPATH, normal or setup.
inline constexpr std::string_view kGtPathMissing = "Please define GTPATH and re-run Vantrel";

// The host's main directory as the environment gives it (GTPATH); "" when
// it is not set.
std::string GtPathFromEnvironment();

// ReadSettingsFile, ReadHostFiles and ChooseMessageExt, in this order.
void LoadSettings(Settings& settings);
void ReadSettingsFile(Settings& settings);
void ReadHostFiles(Settings& settings);
void ChooseMessageExt(Settings& settings);
// echoListPath from gtPath.
void SetEchoListPath(Settings& settings);

}  // namespace vantrel
