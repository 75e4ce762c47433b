// The program's one place of ending: runs the driver, turns every end into
// the terminal hand-back, the closing lines and the exit code.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

class TerminalRenderer;

// `renderer` is null when standard output is not a terminal. An
// `argumentFault` (an argument the system could not give, see
// ProcessArguments) ends the run on the error screen.
int RunProgram(const std::vector<std::string>& arguments, TerminalRenderer* renderer,
               const std::string& argumentFault = "");

}  // namespace vantrel
