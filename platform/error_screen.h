// FatalError: draws the error screen on the virtual screen and ends the run
// with exit code 1. The program entry shows that screen on a terminal, or
// writes "Error: " + message to standard error when there is none.
#pragma once

#include <string_view>

namespace vantrel {

[[noreturn]] void FatalError(std::string_view message);

}  // namespace vantrel
