// The virtual 80 x 25 text screen. Everything above the platform layer draws
// here; a ScreenSink (the terminal renderer, installed by the program entry
// when standard output is a terminal) shows it. Without a sink nothing is
// shown and Present/Pause do nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vantrel {

// PC text colours.
enum Colour : std::uint8_t {
  kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6,
  kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11,
  kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15,
};

struct Cell {
  std::uint8_t character = ' ';  // code page 437
  std::uint8_t attribute = 0x07;  // background << 4 | foreground
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The attribute byte of a colour pair.
inline constexpr std::uint8_t AttributeOf(int foreground, int background) {
  return static_cast<std::uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

class Screen {
 public:
  // Cells by 1-based column and row.
  Cell& At(int column, int row);
  const Cell& At(int column, int row) const;

  void SetColours(int foreground, int background);
  std::uint8_t Attribute() const { return attribute_; }

  void MoveCursor(int column, int row);
  int CursorColumn() const { return cursorColumn_; }
  int CursorRow() const { return cursorRow_; }
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }
  bool CursorVisible() const { return cursorVisible_; }

  // Fills the screen with blanks in the current colours; cursor to 1,1.
  void Clear();
  // Writes at the cursor in the current colours; past column 80 the cursor
  // wraps to the next row, and past row 25 the screen scrolls up.
  void Write(std::string_view text);
  // Writes without wrapping: cells past column 80 are not drawn; the cursor
  // ends after the last cell written.
  void WriteClipped(std::string_view text);

  // The whole screen back to its start: blanks in light grey on black,
  // cursor at 1,1 and visible.
  void Reset();

 private:
  std::array<Cell, kScreenColumns * kScreenRows> cells_{};
  std::uint8_t attribute_ = 0x07;
  int cursorColumn_ = 1;
  int cursorRow_ = 1;
  bool cursorVisible_ = true;
};

// The program's one screen.
Screen& TheScreen();

// Shows the virtual screen somewhere (a terminal).
class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  // Brings the shown picture up to date with the screen.
  virtual void Present(const Screen& screen) = 0;
  virtual void Pause(int milliseconds) = 0;
};

// nullptr: no terminal (the default).
void SetScreenSink(ScreenSink* sink);
ScreenSink* CurrentScreenSink();
// Present the screen and pause, when a sink is installed.
void PresentScreen();
void PauseScreen(int milliseconds);

}  // namespace vantrel
