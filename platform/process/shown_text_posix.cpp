// The reader's character set on POSIX systems: the locale that LC_CTYPE
// follows, as the environment names it (LC_ALL, else LC_CTYPE, else LANG;
// an empty one does not count). No setlocale: the program's own text
// handling stays in the C locale.
#include <string>

#include "platform/process/environment.h"
#include "platform/process/shown_text.h"

namespace vantrel {

ReaderCharset SystemLocaleCharset() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::optional<std::string> value = SystemEnvironmentValue(name);
    if (value && !value->empty()) return CharsetOfLocaleName(*value);
  }
  return ReaderCharset::kOther;
}

}  // namespace vantrel
