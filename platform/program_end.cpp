// The ends of a run: each one is thrown as a ProgramEnd for the program
// entry to turn into its closing line and exit code.
#include "platform/program_end.h"

#include <cerrno>
#include <string>

namespace vantrel {

void RuntimeErrorStop(int code, std::string_view what, std::string_view fileName) {
  std::string line = "Runtime error " + std::to_string(code) + ": ";
  line.append(what);
  line += ' ';
  line.append(fileName);
  throw ProgramEnd{EndKind::kRuntimeError, code, std::move(line)};
}

int RuntimeErrorCodeFor(int errnoValue, bool writing) {
  switch (errnoValue) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
      return kAccessDenied;
    default:
      return writing ? kDiskWriteError : kDiskReadError;
  }
}

void EndWithMessage(int exitCode, std::string_view line) {
  throw ProgramEnd{EndKind::kMessage, exitCode, std::string(line)};
}

void EndNormally() { throw ProgramEnd{EndKind::kNormal, 0, ""}; }

}  // namespace vantrel
