// Entry point: decides once whether a real terminal is there, then runs.
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/process/environment.h"
#include "platform/screen/terminal_renderer.h"

int main(int argc, char** argv) {
  vantrel::ProcessArgumentList arguments = vantrel::ProcessArguments(argc, argv);
  const vantrel::TerminalChoice terminal = vantrel::DetectTerminal();
  std::optional<vantrel::TerminalRenderer> renderer;
  if (terminal.isTerminal) renderer.emplace(terminal.colour);
  return vantrel::RunProgram(std::move(arguments.words), renderer ? &*renderer : nullptr,
                             arguments.fault);
}
