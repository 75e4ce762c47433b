// The program's one place of ending: runs the driver, turns every end into
// the terminal hand-back, the closing lines and the exit code.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

class TerminalRenderer;

// `renderer` is null when standard output is not a terminal to draw on;
// `terminalTooSmall` when it is a terminal, but too small for the screens
// (a run that would draw its status screen says so). An `argumentFault` (an
// argument the system could not give, see ProcessArguments) ends the run on
// the error screen.
int RunProgram(const std::vector<std::string>& arguments, TerminalRenderer* renderer,
               const std::string& argumentFault = "", bool terminalTooSmall = false);

// The line of a run that would draw its status screen on a terminal too
// small for it.
inline constexpr char kTerminalTooSmallLine[] = "Terminal smaller than 80x24: no status screen";

}  // namespace vantrel
