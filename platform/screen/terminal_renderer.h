// Draws the virtual screen on a real terminal as UTF-8 (code page 437 mapped
// to Unicode) with the 16 PC colours mapped to the terminal's. Only the
// program entry creates one, after deciding once that a terminal is there.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/process/program_end.h"
#include "platform/screen/screen.h"

namespace vantrel {

// The program's screens use rows 1 to 18 of the 80 x 25 picture: a window
// of 80 x 24 shows them whole.
inline constexpr int kLeastTerminalColumns = 80;
inline constexpr int kLeastTerminalRows = 24;

struct TerminalChoice {
  // Standard output is a terminal of at least 80 x 24 and TERM is not "dumb".
  bool isTerminal = false;
  // Standard output is a terminal, but smaller or of no known size: nothing
  // is drawn on it.
  bool tooSmall = false;
  int rows = kScreenRows;  // the terminal's, at most the screen's
  bool colour = true;      // false when NO_COLOR is set and not empty
};

// The decision, made once at start-up.
TerminalChoice DetectTerminal();

class TerminalRenderer : public ScreenSink {
 public:
  // `outputFd` is where the terminal's bytes go (standard output); rows past
  // `rows` are not drawn (a terminal of 24 rows).
  explicit TerminalRenderer(bool colour, int outputFd = 1, int rows = kScreenRows);
  ~TerminalRenderer() override;

  // Holds the SIGINT/SIGTERM/SIGHUP handlers (on Windows Ctrl-C, Ctrl-Break
  // and Close; platform/process/interrupts.h) and has them leave the terminal sane
  // before the signal ends the program. The alternate screen is entered by
  // the first Present, so that what is written before any drawing (the
  // setup dialogue, a fatal end during start-up) stays on the normal screen.
  void Begin();
  void Present(const Screen& screen) override;
  void Pause(int milliseconds) override;
  // Leaves the terminal sane for an end of the given kind: the alternate
  // screen left (cursor back where it was), colours reset, cursor shown. For
  // a fatal end the error screen is drawn on the normal screen so that it
  // stays, with the cursor at column 1, row 12.
  void Finish(EndKind kind, const Screen& screen);

 private:
  void Send(const std::string& bytes) const;
  // Appends the drawing of every cell that differs from what is shown.
  void DrawChangedCells(const Screen& screen, std::string& out);
  void RemoveSignalHandlers();

  bool colour_;
  int outputFd_;
  int rows_;
  bool begun_ = false;
  bool handlersHeld_ = false;
  bool inAlternate_ = false;
  // What the terminal shows, when known.
  std::array<Cell, kScreenColumns * kScreenRows> shown_{};
  bool shownKnown_ = false;
  int terminalColumn_ = 0;  // 0: not known
  int terminalRow_ = 0;
  int terminalAttribute_ = -1;  // -1: not known
  int cursorShown_ = -1;        // -1: not known, else 0 or 1
};

}  // namespace vantrel
