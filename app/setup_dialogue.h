// The setup run: asked for with the word SETUP, four questions at the
// console and a new VANTREL.CNF; the run then ends with exit code 0.
#pragma once

#include <string_view>

#include "host/settings.h"

namespace vantrel {

inline constexpr std::string_view kSetupInputEnded =
    "Setup input ended early: VANTREL.CNF not written";

// Asks the questions, writes GTPATH\VANTREL.CNF and ends the run; never
// returns. An answer that is not what the question wants is asked again;
// the end of the input before the last answer ends the run on the error
// screen with VANTREL.CNF untouched.
[[noreturn]] void RunSetupDialogue(Settings& settings);

}  // namespace vantrel
