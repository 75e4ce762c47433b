// The program driver: start-up order, the normal run and its end.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"
#include "host/run_options.h"

namespace vantrel {

// NOECHONAME and SHOWNONE from the command line.
void ReadSwitches(const CommandLine& commandLine, RunOptions& options);

// The lines of a normal end, written once the screen is given back.
struct ClosingLines {
  std::vector<std::string> error;   // "Left unchanged: ..."
  std::vector<std::string> output;  // with -v, what became of each report
  int exitCode = 0;
};

// One whole run, the setup dialogue or the undo (--undo, undo_command.h)
// when the command line asks for it; a dry run (-n) draws no screen and shows each report's new
// text on standard output as it is done. Returns at the normal end; every other end throws
// ProgramEnd (platform/process/program_end.h).
ClosingLines RunVantrel(const CommandLine& commandLine);

}  // namespace vantrel
