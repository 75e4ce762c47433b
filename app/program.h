// The program's one place of ending: runs the driver, turns every end into
// the terminal hand-back, the closing lines and the exit code.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

class TerminalRenderer;

// `renderer` is null when standard output is not a terminal.
int RunProgram(std::vector<std::string> arguments, TerminalRenderer* renderer);

}  // namespace vantrel
