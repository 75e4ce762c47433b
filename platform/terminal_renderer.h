// Draws the virtual screen on a real terminal as UTF-8 (code page 437 mapped
// to Unicode) with the 16 PC colours mapped to the terminal's. Only the
// program entry creates one, after deciding once that a terminal is there.
#pragma once

#include "platform/program_end.h"
#include "platform/screen.h"

namespace vantrel {

struct TerminalChoice {
  bool isTerminal = false;  // standard output is a terminal and TERM is not "dumb"
  bool colour = true;       // false when NO_COLOR is set
};

// The decision, made once at start-up.
TerminalChoice DetectTerminal();

class TerminalRenderer : public ScreenSink {
 public:
  explicit TerminalRenderer(bool colour);
  ~TerminalRenderer() override;

  // Enters the alternate screen; installs SIGINT/SIGTERM/SIGHUP handlers that
  // leave the terminal sane before the signal ends the program.
  void Begin();
  void Present(const Screen& screen) override;
  void Pause(int milliseconds) override;
  // Leaves the terminal sane for an end of the given kind: the alternate
  // screen left (cursor back where it was), colours reset, cursor shown. For
  // a fatal end the error screen is drawn on the normal screen so that it
  // stays, with the cursor at column 1, row 12.
  void Finish(EndKind kind, const Screen& screen);
};

}  // namespace vantrel
