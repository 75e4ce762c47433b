// The ends of a run: each one is thrown as a ProgramEnd for the program
// entry to turn into its closing line and exit code.
#include "platform/process/program_end.h"

#include <locale.h>
#include <string.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "support/text.h"

namespace vantrel {

namespace {

ProgramEnd RuntimeErrorEnd(int code, std::string_view what, std::string_view fileName,
                           int errnoValue) {
  std::string line = "Runtime error " + std::to_string(code) + ": ";
  line.append(what);
  line += ' ';
  line.append(fileName);
  if (errnoValue != 0) line += " (" + SystemReason(errnoValue) + ")";
  return ProgramEnd{EndKind::kRuntimeError, code, std::move(line)};
}

// The reason of the first failed write of standard output; 0: none yet.
int standardOutputFault = 0;

std::vector<std::string>& StandardErrorNotes() {
  static std::vector<std::string> notes;
  return notes;
}

}  // namespace

void RuntimeErrorStop(int code, std::string_view what, std::string_view fileName, int errnoValue) {
  throw RuntimeErrorEnd(code, what, fileName, errnoValue);
}

void RuntimeErrorStopBecause(int code, std::string_view what, std::string_view fileName,
                             std::string_view reason) {
  std::string line = "Runtime error " + std::to_string(code) + ": ";
  line.append(what).append(" ").append(fileName).append(" (").append(reason).append(")");
  throw ProgramEnd{EndKind::kRuntimeError, code, std::move(line)};
}

std::string SystemReason(int errnoValue) {
#ifdef _WIN32
  return strerror(errnoValue);
#else
  // The user's locale may word it in another language; the line is read
  // by the sysop and by scripts alike, so it is always the C wording.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return cLocale != static_cast<locale_t>(0) ? strerror_l(errnoValue, cLocale)
                                             : strerror(errnoValue);
#endif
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
    case ENXIO:  // a socket, or a device without its driver
      return kAccessDenied;
    default:
      return writing ? kDiskWriteError : kDiskReadError;
  }
}

void NoteStandardOutputFault(int errnoValue) {
  if (standardOutputFault == 0) standardOutputFault = errnoValue != 0 ? errnoValue : EIO;
}

void ClearStandardOutputFault() { standardOutputFault = 0; }

std::optional<ProgramEnd> StandardOutputFailure() {
  if (standardOutputFault == 0) return std::nullopt;
  return RuntimeErrorEnd(kDiskWriteError, "cannot write", "standard output", standardOutputFault);
}

void NoteForStandardError(std::string line) { StandardErrorNotes().push_back(std::move(line)); }

std::vector<std::string> TakeStandardErrorNotes() {
  return std::exchange(StandardErrorNotes(), {});
}

void EndIfStandardOutputFailed() {
  if (std::optional<ProgramEnd> end = StandardOutputFailure()) throw *end;
}

void FatalError(std::string_view message) {
  throw ProgramEnd{EndKind::kFatal, 1, std::string(TestedPart(message))};
}

void FatalErrorTryLater(std::string_view message) {
  throw ProgramEnd{EndKind::kFatal, kTryLaterExitCode, std::string(TestedPart(message))};
}

void EndWithMessage(int exitCode, std::string_view line) {
  throw ProgramEnd{EndKind::kMessage, exitCode, std::string(line)};
}

void EndNormally() { throw ProgramEnd{EndKind::kNormal, 0, ""}; }

}  // namespace vantrel
