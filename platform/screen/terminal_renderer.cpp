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

namespace vantrel {

namespace {

// Unicode of every code page 437 character, as the PC draws it.
constexpr std::uint16_t kUnicode[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 32
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 64
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  //
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 96
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  //
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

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

}  // namespace

TerminalChoice DetectTerminal() {
  TerminalChoice choice;
  choice.isTerminal = terminal_io::StandardOutputIsTerminal();
  choice.colour = !SystemEnvironmentValue("NO_COLOR").has_value();
  return choice;
}

std::string Cp437ToUtf8(std::uint8_t character) {
  unsigned code = kUnicode[character];
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

TerminalRenderer::TerminalRenderer(bool colour, int outputFd)
    : colour_(colour), outputFd_(outputFd) {}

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
  for (int row = 1; row <= kScreenRows; ++row) {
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
  if (terminalColumn_ != screen.CursorColumn() || terminalRow_ != screen.CursorRow()) {
    out += MoveTo(screen.CursorColumn(), screen.CursorRow());
    terminalColumn_ = screen.CursorColumn();
    terminalRow_ = screen.CursorRow();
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
    out += MoveTo(screen.CursorColumn(), screen.CursorRow());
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
