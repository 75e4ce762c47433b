// The program driver: start-up order, the normal run and its end.
#pragma once

#include "app/closing_lines.h"
#include "app/command_line.h"
#include "app/run_log.h"
#include "host/run_options.h"

namespace vantrel {

// What the program entry gives a run besides its command line.
struct RunSurroundings {
  // A terminal shows the status screen: the -v lines wait until it is
  // given back.
  bool statusScreenShown = false;
  // The log, opened by a run or an undo that writes one; the entry logs
  // the run's end in it.
  RunLog* log = nullptr;
};

// NOECHONAME and SHOWNONE from the command line.
void ReadSwitches(const CommandLine& commandLine, RunOptions& options);

// The one dispatch of what the command line asks for: a whole run, the
// setup dialogue (setup_dialogue.h) or the undo (--undo, undo_command.h),
// each returning its closing lines at the normal end; every other end
// throws ProgramEnd (platform/process/program_end.h). A dry run (-n) draws
// no screen and shows each report's new text on standard output as it is
// done. Help, version and usage errors are no run: RunProgram ends them
// before (a std::logic_error here).
ClosingLines RunVantrel(const CommandLine& commandLine, RunSurroundings surroundings = {});

}  // namespace vantrel
