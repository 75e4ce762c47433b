// A test-only program for the terminal test script: draws the status screen
// through the real terminal renderer, writes the virtual screen's rows as
// UTF-8 to a file for comparison with the terminal's own picture, and ends
// the way the script asks.
//
//   screen_probe status DUMP GO   status screen; after GO exists, the normal end
//   screen_probe fatal MESSAGE    status screen, then FatalError(MESSAGE)
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/error_screen.h"
#include "app/status_display.h"
#include "platform/process/program_end.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_library.h"
#include "platform/screen/terminal_renderer.h"
#include "support/code_page_437.h"

namespace vantrel {
namespace {

void DrawStatusScreen() {
  SaveScreen(1);
  HideCursor();
  DrawTitleBox();
  DrawStatusBoxes();
  ShowStatus("Reading echo source information");
  DrawBarCaptions();
  ShowProgress(12, 13, 3, 4, kBarChar);
  ShowProgress(12, 16, 1, 2, kBarChar);
}

// The rows of the virtual screen, one line each; written whole before the
// file appears under its name.
bool DumpScreen(const std::string& path) {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      text += Cp437ToUtf8(TheScreen().At(column, row).character);
    }
    text += '\n';
  }
  const std::string partial = path + ".part";
  std::ofstream(partial, std::ios::binary) << text;
  return std::rename(partial.c_str(), path.c_str()) == 0;
}

bool WaitForFile(const std::string& path, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    usleep(50000);
  }
  return false;
}

int Run(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "status" && argc == 4) || (mode == "fatal" && argc == 3))) {
    std::fprintf(stderr, "usage: screen_probe status DUMP GO | screen_probe fatal MESSAGE\n");
    return 2;
  }
  TerminalChoice choice = DetectTerminal();
  if (!choice.isTerminal) {
    std::fprintf(stderr, "screen_probe: standard output is not a terminal\n");
    return 2;
  }
  TerminalRenderer renderer(choice.colour, 1, choice.rows);
  renderer.Begin();
  SetScreenSink(&renderer);
  try {
    DrawStatusScreen();
    if (mode == "fatal") FatalError(argv[2]);
    if (!DumpScreen(argv[2])) throw ProgramEnd{EndKind::kMessage, 3, "cannot write the dump"};
    if (!WaitForFile(argv[3], 30)) throw ProgramEnd{EndKind::kMessage, 4, "no go file"};
    RestoreRectangleSliding(1, 8, 6, 72, 18, 0);
    TheScreen().MoveCursor(SavedCursorColumn(1), SavedCursorRow(1));
    ReleaseSlot(1);
    ShowCursorNormal();
  } catch (const ProgramEnd& end) {
    SetScreenSink(nullptr);
    if (end.kind == EndKind::kFatal) DrawErrorScreen(TheScreen(), end.line);
    renderer.Finish(end.kind, TheScreen());
    if (end.kind != EndKind::kFatal) std::fprintf(stderr, "%s\n", end.line.c_str());
    return end.exitCode;
  }
  SetScreenSink(nullptr);
  renderer.Finish(EndKind::kNormal, TheScreen());
  return 0;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) { return vantrel::Run(argc, argv); }
