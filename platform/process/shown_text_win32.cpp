// The reader's character set on Windows: the console's output code page
// (UTF-8 where it is 65001, as Windows Terminal may set it), else the OEM code
// page that a console, a pipe or a file takes the program's bytes in; 437 is
// the host's own.
#include "platform/process/shown_text.h"
#include "platform/process/windows_text_win32.h"

namespace vantrel {

ReaderCharset SystemLocaleCharset() {
  UINT page = GetConsoleOutputCP();
  if (page == 0) page = GetOEMCP();
  if (page == CP_UTF8) return ReaderCharset::kUtf8;
  if (page == 437) return ReaderCharset::kCodePage437;
  return ReaderCharset::kOther;
}

}  // namespace vantrel
