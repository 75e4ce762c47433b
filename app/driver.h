// The program driver: start-up order, the normal run and its end.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"
#include "host/run_options.h"

namespace vantrel {

// NOECHONAME and SHOWNONE from the command line.
void ReadSwitches(const CommandLine& commandLine, RunOptions& options);

// One whole run, the setup dialogue when the command line asks for it.
// Returns at the normal end with the lines that go to standard error once
// the screen is given back ("Left unchanged: ..."); every other end throws
// ProgramEnd (platform/program_end.h).
std::vector<std::string> RunVantrel(const CommandLine& commandLine);

}  // namespace vantrel
