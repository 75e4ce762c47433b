// A test-only form of the program for the scripts that need a real run held
// at a chosen moment (a second run started meanwhile, a file changed under
// it): the program itself, with a hook in the fault-injection layer.
//
//   held_vantrel [OPERATION:]NAME RELEASE-FILE [arguments...]
//
// Just before the run's first open, rename or delete (OPERATION "open",
// "rename" or "unlink": only that one) of a host path whose last component
// is NAME (in any case; for a rename the name replaced), it creates
// RELEASE-FILE.held and waits until RELEASE-FILE exists; then it goes on as
// the program does.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/files/fault_injection.h"
#include "platform/screen/terminal_renderer.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string holdName = argv[1];
  std::string holdOperation;
  if (const std::size_t colon = holdName.find(':'); colon != std::string::npos) {
    holdOperation = holdName.substr(0, colon);
    holdName.erase(0, colon + 1);
  }
  const std::string release = argv[2];
  bool held = false;
  vantrel::SetFileOperationHookForTesting([&](std::string_view operation, const std::string& path) {
    if (held || (!holdOperation.empty() && operation != holdOperation)) return;
    const std::string leaf = path.substr(path.find_last_of('/') + 1);
    if (strcasecmp(leaf.c_str(), holdName.c_str()) != 0) return;
    held = true;
    const int marker = open((release + ".held").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (marker >= 0) close(marker);
    while (access(release.c_str(), F_OK) != 0) usleep(10000);
  });

  std::vector<std::string> arguments(argv + 3, argv + argc);
  const vantrel::TerminalChoice terminal = vantrel::DetectTerminal();
  std::optional<vantrel::TerminalRenderer> renderer;
  if (terminal.isTerminal) renderer.emplace(terminal.colour);
  return vantrel::RunProgram(std::move(arguments), renderer ? &*renderer : nullptr);
}
