// The program driver: start-up order, the normal run and its end.
#pragma once

#include <string>
#include <vector>

#include "host/run_options.h"

namespace vantrel {

// NOECHONAME and SHOWNONE from the command-line arguments.
void ReadSwitches(RunOptions& options);

// One whole run. Returns at the normal end with the lines that go to
// standard error once the screen is given back ("Left unchanged: ...");
// every other end throws ProgramEnd (platform/program_end.h).
std::vector<std::string> RunVantrel();

}  // namespace vantrel
