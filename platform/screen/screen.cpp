// The virtual 80 x 25 text screen and the hook that shows it on a terminal.
// Writes behave like the PC's teletype output: the cursor wraps after column
// 80 and the screen scrolls up when the bottom row is passed.
#include "platform/screen/screen.h"

#include <algorithm>
#include <stdexcept>

namespace vantrel {

namespace {

int Index(int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) {
    throw std::out_of_range("screen cell outside 80 x 25");
  }
  return (row - 1) * kScreenColumns + (column - 1);
}

ScreenSink* currentSink = nullptr;

}  // namespace

Cell& Screen::At(int column, int row) { return cells_[Index(column, row)]; }

const Cell& Screen::At(int column, int row) const { return cells_[Index(column, row)]; }

void Screen::SetColours(int foreground, int background) {
  attribute_ = AttributeOf(foreground, background);
}

void Screen::MoveCursor(int column, int row) {
  // A place off the screen is ignored, as the PC console does.
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  cursorColumn_ = column;
  cursorRow_ = row;
}

void Screen::Clear() {
  cells_.fill(Cell{' ', attribute_});
  cursorColumn_ = 1;
  cursorRow_ = 1;
}

void Screen::Write(std::string_view text) {
  for (char c : text) {
    At(cursorColumn_, cursorRow_) = Cell{static_cast<std::uint8_t>(c), attribute_};
    if (++cursorColumn_ <= kScreenColumns) continue;
    cursorColumn_ = 1;
    if (++cursorRow_ <= kScreenRows) continue;
    // Past the bottom row: everything moves up one row and the new bottom
    // row is blank in the current colours.
    std::copy(cells_.begin() + kScreenColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kScreenColumns, cells_.end(), Cell{' ', attribute_});
    cursorRow_ = kScreenRows;
  }
}

void Screen::WriteClipped(std::string_view text) {
  for (char c : text) {
    if (cursorColumn_ > kScreenColumns) break;
    At(cursorColumn_, cursorRow_) = Cell{static_cast<std::uint8_t>(c), attribute_};
    ++cursorColumn_;
  }
  // The cursor cannot stand beyond the last column.
  cursorColumn_ = std::min(cursorColumn_, kScreenColumns);
}

void Screen::Reset() {
  cells_.fill(Cell{});
  attribute_ = 0x07;
  cursorColumn_ = 1;
  cursorRow_ = 1;
  cursorVisible_ = true;
}

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

void SetScreenSink(ScreenSink* sink) { currentSink = sink; }

ScreenSink* CurrentScreenSink() { return currentSink; }

void PresentScreen() {
  if (currentSink != nullptr) currentSink->Present(TheScreen());
}

void PauseScreen(int milliseconds) {
  if (currentSink != nullptr) currentSink->Pause(milliseconds);
}

}  // namespace vantrel
