// What a run, the setup or the undo leaves to be written once the screen is
// given back: the lines for standard error and standard output, the exit
// code of a normal end, and the error of a run that went on past it.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

struct ClosingLines {
  std::vector<std::string> error;   // e.g. "Left unchanged: ..."
  std::vector<std::string> output;  // with -v, what became of each report
  int exitCode = 0;
  // The error that a run went on past (a missing message file): the error
  // screen on a terminal, else "Error: ..." after the other lines; "" for
  // none.
  std::string errorEnd;
};

}  // namespace vantrel
