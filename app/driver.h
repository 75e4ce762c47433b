// The program driver: start-up order, the normal run and its end.
#pragma once

#include "app/closing_lines.h"
#include "app/command_line.h"
#include "host/run_options.h"

namespace vantrel {

// NOECHONAME and SHOWNONE from the command line.
void ReadSwitches(const CommandLine& commandLine, RunOptions& options);

// One whole run, the setup dialogue or the undo (--undo, undo_command.h)
// when the command line asks for it; a dry run (-n) draws no screen and shows each report's new
// text on standard output as it is done. Returns at the normal end; every other end throws
// ProgramEnd (platform/process/program_end.h).
ClosingLines RunVantrel(const CommandLine& commandLine);

}  // namespace vantrel
