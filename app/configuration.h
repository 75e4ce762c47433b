// Start-up configuration: GTPATH, VANTREL.CNF, SCHEDULE.BBS, GT.CNF and
// GTMDIR.BBS into Settings.
#pragma once

#include "app/settings.h"

namespace vantrel {

// ReadSettingsFile, ReadHostFiles and ChooseMessageExt, in this order.
void LoadSettings(Settings& settings);
void ReadSettingsFile(Settings& settings);
void ReadHostFiles(Settings& settings);
void ChooseMessageExt(Settings& settings);
// echoListPath from GTPATH (read again from the environment).
void SetEchoListPath(Settings& settings);

}  // namespace vantrel
