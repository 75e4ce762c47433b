// The switches of a normal run, read from the command line by ReadSwitches.
#pragma once

namespace vantrel {

struct RunOptions {
  bool showEchoNames = true;  // cleared by NOECHONAME
  bool showNone = false;      // set by SHOWNONE
};

}  // namespace vantrel
