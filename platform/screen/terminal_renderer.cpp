// The terminal renderer: shows the virtual screen on a real terminal. Cells
// go out as UTF-8 with ANSI colours, only those that changed since the last
// picture; the status screen lives in the alternate screen, and every end
// (a signal included) leaves the terminal with its colours reset, the
// alternate screen left and the cursor shown.
#include "platform/screen/terminal_renderer.h"

#include <algorithm>
#include <cstddef>

#include "platform/process/environment.h"
#include "platform/process/interrupts.h"
#include "platform/screen/terminal_io.h"
#include "support/code_page_437.h"

namespace vantrel {

namespace {

// ANSI colour number of each PC colour 0 to 7 (the PC swaps blue and red,
// and cyan and brown, against the ANSI order).
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string SelectAttribute(std::uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x0F;
  int foregroundCode = (foreground < 8 ? 30 : 90) + kAnsiOf[foreground & 7];
  int backgroundCode = (background < 8 ? 40 : 100) + kAnsiOf[background & 7];
  return "\x1b[" + std::to_string(foregroundCode) + ";" + std::to_string(backgroundCode) + "m";
}

std::string MoveTo(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

constexpr const char kResetColours[] = "\x1b[0m";
constexpr const char kEnterAlternate[] = "\x1b[?1049h";
constexpr const char kLeaveAlternate[] = "\x1b[?1049l";
constexpr const char kClear[] = "\x1b[H\x1b[2J";
constexpr const char kShowCursor[] = "\x1b[?25h";
constexpr const char kHideCursor[] = "\x1b[?25l";

// What gives the terminal back: colours reset, the alternate screen left
// when it was entered, the cursor shown.
std::string HandBack(bool colour, bool inAlternate) {
  std::string out = colour ? kResetColours : "";
  if (inAlternate) out += kLeaveAlternate;
  return out + kShowCursor;
}

// The choice from what the system told.
TerminalChoice ChooseTerminal(bool terminal, int columns, int rows,
                              const std::optional<std::string>& noColour) {
  TerminalChoice choice;
  const bool fits = columns >= kLeastTerminalColumns && rows >= kLeastTerminalRows;
  choice.isTerminal = terminal && fits;
  choice.tooSmall = terminal && !fits;
  choice.rows = std::min(rows, kScreenRows);
  // NO_COLOR counts when it is there and not empty.
  choice.colour = !noColour || noColour->empty();
  return choice;
}

}  // namespace

TerminalChoice DetectTerminal() {
  const std::optional<terminal_io::TerminalWindow> window = terminal_io::StandardOutputTerminal();
  return ChooseTerminal(window.has_value(), window ? window->columns : 0, window ? window->rows : 0,
                        SystemEnvironmentValue("NO_COLOR"));
}

TerminalRenderer::TerminalRenderer(bool colour, int outputFd, int rows)
    : colour_(colour), outputFd_(outputFd), rows_(std::clamp(rows, 1, kScreenRows)) {}

TerminalRenderer::~TerminalRenderer() {
  // An end that never reached Finish still gives the terminal back.
  if (begun_) {
    Send(HandBack(colour_, inAlternate_));
    RemoveSignalHandlers();
  }
}

void TerminalRenderer::Send(const std::string& bytes) const {
  terminal_io::WriteAll(outputFd_, bytes.data(), bytes.size());
}

void TerminalRenderer::Begin() {
  begun_ = true;
  inAlternate_ = false;
  shownKnown_ = false;
  terminalAttribute_ = -1;
  cursorShown_ = -1;

  terminal_io::PrepareConsole(outputFd_);
  SetInterruptTerminalRestore(outputFd_, HandBack(colour_, false), HandBack(colour_, true),
                              terminal_io::RestoreConsole);
  if (!handlersHeld_) InstallInterruptHandlers();
  handlersHeld_ = true;
}

void TerminalRenderer::RemoveSignalHandlers() {
  ClearInterruptTerminalRestore();
  terminal_io::RestoreConsole();
  if (handlersHeld_) RemoveInterruptHandlers();
  handlersHeld_ = false;
}

void TerminalRenderer::DrawChangedCells(const Screen& screen, std::string& out) {
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      Cell& shown = shown_[(row - 1) * kScreenColumns + (column - 1)];
      if (shownKnown_ && shown == cell) continue;
      if (terminalColumn_ != column || terminalRow_ != row) out += MoveTo(column, row);
      if (colour_ && terminalAttribute_ != cell.attribute) {
        out += SelectAttribute(cell.attribute);
        terminalAttribute_ = cell.attribute;
      }
      out += Cp437ToUtf8(cell.character);
      shown = cell;
      // After the last column the terminal's cursor waits to wrap: its
      // place is not to be trusted.
      terminalColumn_ = column < kScreenColumns ? column + 1 : 0;
      terminalRow_ = column < kScreenColumns ? row : 0;
    }
  }
  shownKnown_ = true;
}

void TerminalRenderer::Present(const Screen& screen) {
  std::string out;
  if (!inAlternate_) {
    // The first drawing: the user's screen is kept by the terminal.
    if (colour_) out += kResetColours;
    out += kEnterAlternate;
    out += kClear;
    inAlternate_ = true;
    SetInterruptTerminalInAlternate(true);
    shownKnown_ = false;
    terminalColumn_ = terminalRow_ = 1;
    terminalAttribute_ = -1;
  }
  const bool visible = screen.CursorVisible();
  if (!visible && cursorShown_ != 0) out += kHideCursor;
  DrawChangedCells(screen, out);
  // A cursor below the terminal's last row waits on its last row.
  const int cursorRow = std::min(screen.CursorRow(), rows_);
  if (terminalColumn_ != screen.CursorColumn() || terminalRow_ != cursorRow) {
    out += MoveTo(screen.CursorColumn(), cursorRow);
    terminalColumn_ = screen.CursorColumn();
    terminalRow_ = cursorRow;
  }
  if (visible && cursorShown_ != 1) out += kShowCursor;
  cursorShown_ = visible ? 1 : 0;
  if (!out.empty()) Send(out);
}

void TerminalRenderer::Pause(int milliseconds) {
  if (milliseconds > 0) terminal_io::Sleep(milliseconds);
}

void TerminalRenderer::Finish(EndKind kind, const Screen& screen) {
  std::string out = HandBack(colour_, inAlternate_);
  if (kind == EndKind::kFatal) {
    // The error screen goes on the normal screen, so it stays when we end.
    out += kClear;
    shownKnown_ = false;
    terminalColumn_ = terminalRow_ = 1;
    terminalAttribute_ = -1;
    DrawChangedCells(screen, out);
    if (colour_) out += kResetColours;
    out += MoveTo(screen.CursorColumn(), std::min(screen.CursorRow(), rows_));
    out += kShowCursor;
  }
  Send(out);
  RemoveSignalHandlers();
  begun_ = false;
  inAlternate_ = false;
  shownKnown_ = false;
  terminalColumn_ = terminalRow_ = 0;
  terminalAttribute_ = -1;
  cursorShown_ = 1;
}

}  // namespace vantrel
