// The status screen of a normal run: the title box, the status box with its
// line, and the two progress bars with their boxes and captions. Every
// operation presents the screen at its end, so that a terminal follows.
#include "app/status_display.h"

#include <algorithm>
#include <string>

#include "app/version.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_library.h"
#include "support/text.h"

namespace vantrel {

namespace {

constexpr int kGrowthDelay = 197;
constexpr int kSingleLines = 1;
constexpr int kDoubleVerticals = 3;

}  // namespace

void DrawTitleBox() {
  Screen& screen = TheScreen();
  screen.SetColours(kLightGrey, kBlack);
  SetBoxGrowthDelay(kGrowthDelay);
  DrawGrowingBox(8, 6, 72, 18, kDoubleVerticals, kRed, kBlack);
  screen.MoveCursor(9, 6);
  screen.SetColours(kWhite, kBlack);
  screen.Write(" Vantrel v" + std::string(kVersion) + " ");
  PresentScreen();
}

void DrawStatusBoxes() {
  SetBoxGrowthDelay(kGrowthDelay);
  DrawGrowingBox(10, 8, 70, 10, kSingleLines, kYellow, kBlack);
  DrawGrowingBox(10, 12, 70, 14, kSingleLines, kGreen, kBlack);
  DrawGrowingBox(10, 15, 70, 17, kSingleLines, kGreen, kBlack);
  PresentScreen();
}

void DrawBarCaptions() {
  Screen& screen = TheScreen();
  screen.SetColours(kWhite, kBlack);
  screen.MoveCursor(11, 12);
  screen.Write(" Percentage of Echomail Dates Read ");
  screen.MoveCursor(11, 15);
  screen.Write(" Percentage of MESSAGE.CTL Read ");
  PresentScreen();
}

void ShowStatus(std::string_view text) {
  Screen& screen = TheScreen();
  screen.MoveCursor(11, 9);
  screen.SetColours(kWhite, kBlack);
  screen.Write(Centre(text, 58, ' ', ' '));
  PresentScreen();
}

std::int64_t ProgressCells(std::int32_t current, std::int32_t total) {
  if (total <= 0 || current <= 0) return 0;
  // Whole-number arithmetic, so that a complete count gives exactly 57.
  return std::int64_t{57} * current / total;
}

void ShowProgress(int column, int row, std::int32_t current, std::int32_t total, char barChar) {
  const std::int64_t cells = ProgressCells(current, total);
  if (cells == 0 || column < 1 || column > kScreenColumns) return;
  Screen& screen = TheScreen();
  screen.MoveCursor(column, row);
  // Light grey on the background already selected (black, by the status line).
  screen.SetColours(kLightGrey, screen.Attribute() >> 4);
  const auto room = static_cast<std::int64_t>(kScreenColumns - column + 1);
  screen.WriteClipped(std::string(static_cast<std::size_t>(std::min(cells, room)), barChar));
  PresentScreen();
}

}  // namespace vantrel
