// The setup run: asked for with the word SETUP, four questions at the
// console and a new VANTREL.CNF; the run then ends with exit code 0.
#pragma once

#include <string_view>

#include "app/closing_lines.h"

namespace vantrel {

inline constexpr std::string_view kSetupInputEnded =
    "Setup input ended early: VANTREL.CNF not written";

// Asks the questions and writes GTPATH\VANTREL.CNF; its lines are on the
// console by then, so it closes with none (exit code 0). An answer that is
// not what the question wants is asked again; the end of the input before
// the last answer ends the run on the error screen (FatalError) with
// VANTREL.CNF untouched.
ClosingLines RunSetupDialogue();

}  // namespace vantrel
