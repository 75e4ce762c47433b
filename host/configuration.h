// Start-up configuration: GTPATH, VANTREL.CNF, SCHEDULE.BBS, GT.CNF and
// GTMDIR.BBS into Settings.
#pragma once

#include <string>
#include <string_view>

#include "host/settings.h"

namespace vantrel {

// The end of a run without GTPATH, normal or setup.
inline constexpr std::string_view kGtPathMissing = "Please define GTPATH and re-run Vantrel";

// GTPATH from the environment, whole, once it has passed the tests that a
// normal run and setup both make before anything else, in this order: set
// and not empty, at most 150 characters, its drive mapped, naming an
// existing directory. Each failure is a FatalError.
std::string CheckedGtPath();

// ReadSettingsFile, then ReadHostFiles.
void LoadSettings(Settings& settings);
void ReadSettingsFile(Settings& settings);
void ReadHostFiles(Settings& settings);
// echoListPath: GTPATH + "\ECHOLIST.BBS", whole.
void SetEchoListPath(Settings& settings);

}  // namespace vantrel
