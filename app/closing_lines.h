// What a run, the setup or the undo leaves to be written once the screen is
// given back: the lines for standard error and standard output, and the
// exit code of a normal end.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

struct ClosingLines {
  std::vector<std::string> error;   // e.g. "Left unchanged: ..."
  std::vector<std::string> output;  // with -v, what became of each report
  int exitCode = 0;
};

}  // namespace vantrel
