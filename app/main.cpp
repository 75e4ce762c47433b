// Entry point: decides once whether a real terminal is there, then runs.
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/process/environment.h"
#include "platform/process/shown_text.h"
#include "platform/screen/terminal_renderer.h"

int main(int argc, char** argv) {
  vantrel::ProcessArgumentList arguments = vantrel::ProcessArguments(argc, argv);
  // The reader's character set before any drawing: on Windows the renderer
  // turns the console to UTF-8 while it draws.
  vantrel::LocaleCharset();
  const vantrel::TerminalChoice terminal = vantrel::DetectTerminal();
  std::optional<vantrel::TerminalRenderer> renderer;
  if (terminal.isTerminal) renderer.emplace(terminal.colour, 1, terminal.rows);
  return vantrel::RunProgram(std::move(arguments.words), renderer ? &*renderer : nullptr,
                             arguments.fault, terminal.tooSmall);
}
