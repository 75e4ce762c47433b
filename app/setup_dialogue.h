// The setup run: with SETUP among the arguments, four questions at the
// console and a new VANTREL.CNF; the run then ends with exit code 0.
#pragma once

#include "host/settings.h"

namespace vantrel {

// Returns only when no argument is SETUP.
void CheckSetupRequest(Settings& settings);

}  // namespace vantrel
