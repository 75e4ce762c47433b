// The full-screen error report of a fatal end, drawn on the virtual screen
// once, at the top (app/program.cpp): the program entry shows it on the
// terminal's normal screen so that it stays after the end.
#pragma once

#include <string_view>

#include "platform/screen/screen.h"

namespace vantrel {

// The banner on row 1, the credit line on row 10 and "Error: " + message on
// row 5, each centred to 80 columns; the cursor at column 1, row 12, shown.
void DrawErrorScreen(Screen& screen, std::string_view message);

}  // namespace vantrel
