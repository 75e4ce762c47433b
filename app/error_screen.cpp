// The full-screen error report of a fatal end (see error_screen.h).
#include "app/error_screen.h"

#include <string>

#include "app/version.h"
#include "platform/screen/screen.h"
#include "support/text.h"

namespace vantrel {

namespace {

// Paints the report over the whole top of the screen in one pass. The banner and ten blank rows go
// first, then the credit and message are written over two of those rows, so the blanking has to
// come before them.
constexpr std::string_view kCredit = "Vantrel - echomail report rewriter for GT hosts";

std::string Line80(std::string_view text) { return Centre(text, kScreenColumns, ' ', ' '); }

}  // namespace

void DrawErrorScreen(Screen& screen, std::string_view message) {
  const std::string shortMessage(TestedPart(message));

  screen.SetColours(kLightGrey, kBlack);
  screen.Clear();

  screen.SetColours(kWhite, kRed);
  screen.Write(Line80("<< Vantrel v" + std::string(kVersion) + " >>"));

  // Rows 2 to 11; the cursor ends at column 1, row 12.
  screen.SetColours(kLightGrey, kBlack);
  const std::string blankRow(kScreenColumns, ' ');
  // Nothing moves the cursor between rows: each write fills all 80 columns and so carries it to
  // the next row.
  for (int row = 2; row <= 11; ++row) screen.Write(blankRow);

  screen.MoveCursor(1, 10);
  screen.SetColours(kWhite, kRed);
  screen.Write(Line80(kCredit));

  screen.MoveCursor(1, 5);
  screen.SetColours(kLightGrey, kBlack);
  screen.Write(Line80("Error: " + shortMessage));

  screen.MoveCursor(1, 12);
  screen.SetCursorVisible(true);
}

}  // namespace vantrel
